#include "network/ui/question_content_view.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>

#include "network/application_questions.h"
#include "network/dhcp_questions.h"
#include "network/ip_planning.h"
#include "network/network_management_questions.h"
#include "network/router_questions.h"
#include "network/rule_table.h"
#include "network/ui/blank_entries.h"
#include "ui_kit/ui/preview_photos.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui_tokens.h"
#include "ui_kit/ui_typography.h"

namespace zedo::network {
namespace {

QLabel* text_label(QWidget* parent, const std::string& text, const std::string& role, const std::string& colour = "ink")
{
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setFont(ui_kit::to_qfont(ui_kit::font_for(role)));
    label->setStyleSheet("color: " + QString::fromStdString(ui_kit::color(colour)) + ";");
    return label;
}

QWidget* row_frame(QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    qobject_cast<QBoxLayout*>(parent->layout())->addWidget(row);
    return row;
}

void finish_row(QWidget* row)
{
    qobject_cast<QBoxLayout*>(row->layout())->addStretch(1);
}

// The picture scaled into its box, or the placeholder naming its path. Returns whether the picture loaded.
bool add_picture(QWidget* parent, const std::string& path, int max_width, int max_height)
{
    const std::optional<QPixmap> photo = ui_kit::load_preview_photo(base::Value(path), max_width, max_height);
    QLabel* label = nullptr;
    if (photo) {
        label = new QLabel(parent);
        label->setPixmap(*photo);
    } else {
        label = text_label(parent, "配图待放入：" + path, "body_strong", "muted");
        label->setStyleSheet(label->styleSheet() + " background: " +
                             QString::fromStdString(ui_kit::color("panel_soft")) + "; padding: 18px;");
    }
    label->setObjectName(photo ? "network_picture" : "network_picture_placeholder");
    qobject_cast<QBoxLayout*>(parent->layout())->addWidget(label, 0, Qt::AlignLeft);
    return photo.has_value();
}

void add_blank_rows(QWidget* parent, BlankEntries& blanks, int count)
{
    for (int i = 0; i < count; ++i) {
        QWidget* row = row_frame(parent);
        blanks.make_inline_blank(row);
        finish_row(row);
    }
}

void build_ip_table(QWidget* host, BlankEntries& blanks, const ContentContext& context)
{
    auto* table = new QWidget(host);
    table->setObjectName("network_ip_table");
    table->setStyleSheet("#network_ip_table { border: 1px solid " + QString::fromStdString(ui_kit::color("line")) +
                         "; }");
    auto* grid = new QGridLayout(table);
    grid->setSpacing(0);
    grid->setColumnMinimumWidth(0, 220);
    grid->setColumnMinimumWidth(1, 320);
    grid->setColumnStretch(1, 1);
    const std::vector<IpTableRow> rows =
        comprehensive_table_spec(question_number(context.question), context.page_title);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string background = i < 2 ? "panel_soft" : "panel";
        const QString fill = " background: " + QString::fromStdString(ui_kit::color(background)) + ";" +
                             " border-top: 1px solid " + QString::fromStdString(ui_kit::color("line")) + ";";
        QLabel* label = text_label(table, rows[i].label, "body_strong");
        label->setMinimumHeight(rows[i].value ? 38 : 54);
        label->setStyleSheet(label->styleSheet() + fill + " padding: 0px 10px;");
        grid->addWidget(label, static_cast<int>(i), 0);
        if (rows[i].value) {
            QLabel* value = text_label(table, *rows[i].value, "code_strong");
            value->setStyleSheet(value->styleSheet() + fill + " padding: 8px 12px;");
            grid->addWidget(value, static_cast<int>(i), 1);
            continue;
        }
        auto* cell = new QWidget(table);
        cell->setObjectName("network_ip_cell");
        cell->setStyleSheet("#network_ip_cell {" + fill + " }");
        auto* layout = new QHBoxLayout(cell);
        layout->setContentsMargins(10, 9, 10, 9);
        blanks.make_inline_blank(cell, background);
        layout->addStretch(1);
        grid->addWidget(cell, static_cast<int>(i), 1);
    }
    qobject_cast<QBoxLayout*>(host->layout())->addWidget(table);
}

void build_application(QWidget* host, BlankEntries& blanks, const ApplicationPlan& plan)
{
    const ApplicationFigure& figure = plan.topology;
    if (add_picture(host, figure.path, figure.max_width, figure.max_height) && !figure.caption.empty()) {
        QLabel* caption = text_label(host, figure.caption, "body");
        caption->setContentsMargins(figure.caption_indent, 0, 0, 0);
        host->layout()->addWidget(caption);
    }
    host->layout()->addWidget(text_label(host, plan.table_title, "body"));
    auto* table = new QWidget(host);
    auto* grid = new QGridLayout(table);
    grid->setColumnMinimumWidth(0, 430);
    grid->setColumnMinimumWidth(1, 170);
    grid->addWidget(text_label(table, plan.headers[0], "body_strong"), 0, 0, Qt::AlignCenter);
    grid->addWidget(text_label(table, plan.headers[1], "body_strong"), 0, 1, Qt::AlignCenter);
    for (std::size_t i = 0; i < plan.rows.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        if (plan.rows[i].fixed_destination) {
            grid->addWidget(text_label(table, *plan.rows[i].fixed_destination, "code"), row, 0, Qt::AlignCenter);
        } else {
            auto* cell = new QWidget(table);
            cell->setLayout(new QVBoxLayout());
            blanks.make_embedded_blank(cell, "panel", 24, plan.rows[i].suffix);
            grid->addWidget(cell, row, 0);
        }
        grid->addWidget(text_label(table, plan.rows[i].port, "code"), row, 1, Qt::AlignCenter);
    }
    host->layout()->addWidget(table);
    const int remaining = plan.blank_count - plan.route_blank_count();
    for (int i = 0; i < remaining; ++i) {
        // Number 3 shows its figure (b) before the row of blank 9.
        if (plan.nat_figure && static_cast<int>(blanks.size()) == 8 &&
            add_picture(host, plan.nat_figure->path, plan.nat_figure->max_width, plan.nat_figure->max_height)) {
            host->layout()->addWidget(text_label(host, plan.nat_figure->caption, "body"));
        }
        add_blank_rows(host, blanks, 1);
    }
    if (!plan.note.empty()) {
        host->layout()->addWidget(text_label(host, plan.note, "body"));
    }
}

void build_network_management(QWidget* host, BlankEntries& blanks, const NetworkManagementPlan& plan)
{
    add_picture(host, plan.image, plan.image_max_width, plan.image_max_height);
    host->layout()->addWidget(text_label(host, plan.prompt, "body"));
    for (const int count : plan.blanks_per_line) {
        QWidget* row = row_frame(host);
        for (int i = 0; i < count; ++i) {
            blanks.make_inline_blank(row);
        }
        finish_row(row);
    }
}

void build_dhcp(QWidget* host, BlankEntries& blanks, const DhcpPlan& plan)
{
    if (plan.layout == DHCP_IMAGE_BLANKS) {
        add_picture(host, plan.image, plan.image_max_width, plan.image_max_height);
    } else if (!plan.headers.empty()) {
        QWidget* header = row_frame(host);
        for (const std::string& text : plan.headers) {
            header->layout()->addWidget(text_label(header, text, "body_strong"));
        }
        finish_row(header);
    }
    add_blank_rows(host, blanks, plan.blank_count);
}

void build_router(QWidget* host, BlankEntries& blanks, const RouterConfigPlan& plan)
{
    QLabel* intro = text_label(host, plan.intro, "body_strong");
    intro->setWordWrap(true);
    intro->setMaximumWidth(860);
    host->layout()->addWidget(intro);
    if (!plan.image.empty()) {
        add_picture(host, plan.image, 620, 340);
    }
    for (const RouterConfigBlock& block : plan.blocks) {
        if (block.kind == "text") {
            host->layout()->addWidget(text_label(host, block.line, "code"));
        } else if (block.kind == "blank") {
            QWidget* row = row_frame(host);
            row->layout()->addWidget(text_label(row, block.prefix, "code"));
            blanks.make_inline_blank(row);
            if (!block.suffix.empty()) {
                row->layout()->addWidget(text_label(row, block.suffix, "code"));
            }
            finish_row(row);
        }
    }
    // Without its listing a built-in router question still offers its five blanks, in listing order.
    if (plan.blocks.empty() && !plan.image.empty()) {
        add_blank_rows(host, blanks, 5);
    }
}

void empty_host(QWidget* host)
{
    QLayout* layout = host->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->deleteLater();
            widget->hide();
        }
        delete item;
    }
}

} // namespace

ContentKind build_question_content(QWidget* host, BlankEntries& blanks, const ContentContext& context)
{
    empty_host(host);
    blanks.clear();
    if (const auto plan = network_application_plan(context.page_title, context.subject_code, context.question)) {
        build_application(host, blanks, *plan);
        return ContentKind::Application;
    }
    if (const auto plan = dhcp_protocol_spec(context.page_title, context.question)) {
        build_dhcp(host, blanks, *plan);
        return ContentKind::Dhcp;
    }
    if (const auto plan = network_management_spec(context.page_title, context.question)) {
        build_network_management(host, blanks, *plan);
        return ContentKind::NetworkManagement;
    }
    if (const auto plan = router_config_spec(context.page_title, context.question, context.content_root)) {
        build_router(host, blanks, *plan);
        return ContentKind::Router;
    }
    build_ip_table(host, blanks, context);
    return ContentKind::IpPlanning;
}

} // namespace zedo::network
