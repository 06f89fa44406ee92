/*
 * Builds the view of one network question inside a host widget, mixing fixed texts, pictures and
 * tables with answer blanks. build_question_content empties the host, then asks the planners in a
 * fixed order and lets the first one that answers pick the builder, with the IP table as the
 * fallback. The builders share one BlankEntries, and a blank's number is its place in the order of
 * creation, so moving a piece of a layout can renumber the blanks after it. Where question texts
 * are absent, a placeholder and plain blank rows take their place. Hosts and boxes need a box
 * layout, because the helpers cast to it.
 */
#include "network/ui/question_content_view.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <algorithm>
#include <optional>

#include "network/application_questions.h"
#include "network/dhcp_questions.h"
#include "network/ip_planning.h"
#include "network/network_management_questions.h"
#include "network/question_texts.h"
#include "network/router_questions.h"
#include "network/rule_table.h"
#include "network/ui/blank_entries.h"
#include "ui_kit/ui/flow_layout.h"
#include "ui_kit/ui/preview_photos.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui_tokens.h"
#include "ui_kit/ui_typography.h"

namespace zedo::network {
namespace {

// The style is a bare declaration without a selector and ends in a semicolon, because several
// callers append a background, border or padding to the same string.
QLabel* text_label(QWidget* parent, const std::string& text, const std::string& role, const std::string& colour = "ink")
{
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setFont(ui_kit::to_qfont(ui_kit::font_for(role)));
    label->setStyleSheet("color: " + QString::fromStdString(ui_kit::color(colour)) + ";");
    return label;
}

// A row of texts and blanks, packed left to right; what does not fit the content's width goes on in a next line,
// so that the page never needs sideways scrolling.
QWidget* row_frame(QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new ui_kit::FlowLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    // The cast result is used directly, so the parent must already have a QBoxLayout when a row is
    // added.
    qobject_cast<QBoxLayout*>(parent->layout())->addWidget(row);
    return row;
}

void finish_row(QWidget* row)
{
    // Acts only on rows with a box layout, where the stretch pushes the content to the left; a row
    // with another kind of layout is left as it is.
    if (auto* layout = qobject_cast<QBoxLayout*>(row->layout()))
        layout->addStretch(1);
}

// The picture scaled into its box, or the placeholder naming its path. Returns whether the picture loaded.
bool add_picture(QWidget* parent, const std::string& path, int max_width, int max_height)
{
    const std::optional<QPixmap> photo = ui_kit::load_preview_photo(base::Value(path), max_width, max_height);
    QLabel* label = nullptr;
    // An empty optional means that no picture could be had. The label then shows the path in a
    // padded box, and the object name tells the two cases apart.
    if (photo) {
        label = new QLabel(parent);
        label->setPixmap(*photo);
    } else {
        label = text_label(parent, "配图待放入：" + path, "body_strong", "muted");
        label->setStyleSheet(label->styleSheet() + " background: " +
                             QString::fromStdString(ui_kit::color("panel_soft")) + "; padding: 18px;");
    }
    label->setObjectName(photo ? "network_picture" : "network_picture_placeholder");
    // The left alignment keeps the label at its own size; without it the label, and the
    // placeholder's background with it, would span the host's width.
    qobject_cast<QBoxLayout*>(parent->layout())->addWidget(label, 0, Qt::AlignLeft);
    return photo.has_value();
}

// Puts each blank on a row of its own. A count of zero or less adds nothing.
void add_blank_rows(QWidget* parent, BlankEntries& blanks, int count)
{
    for (int i = 0; i < count; ++i) {
        QWidget* row = row_frame(parent);
        blanks.make_inline_blank(row);
        finish_row(row);
    }
}

// Each row spec carries either a fixed value or none, and a row without a value gets a blank. Only
// those rows use up a blank number, so the blanks run from top to bottom past the given values.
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
        // The first two rows get the softer background. The token name is kept because the blank
        // in the cell is given the same one further down.
        const std::string background = i < 2 ? "panel_soft" : "panel";
        const QString fill = " background: " + QString::fromStdString(ui_kit::color(background)) + ";" +
                             " border-top: 1px solid " + QString::fromStdString(ui_kit::color("line")) + ";";
        QLabel* label = text_label(table, rows[i].label, "body_strong");
        // Rows that hold a blank are taller, 54 pixels against 38, to leave room for the entry and
        // its margins.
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
        // Added after the blank, so the spare width falls to its right and the blank stays at the
        // left edge.
        layout->addStretch(1);
        grid->addWidget(cell, static_cast<int>(i), 1);
    }
    qobject_cast<QBoxLayout*>(host->layout())->addWidget(table);
}

// Declared ahead because build_application and build_application_placeholder call functions that
// are defined further down.
void add_texts_placeholder(QWidget* host);
void build_application_items(QWidget* host, BlankEntries& blanks, const ApplicationPlan& plan,
                             const std::vector<ApplicationItem>& items);
void build_application_placeholder(QWidget* host, BlankEntries& blanks, const ApplicationPlan& plan);

// Number 4's subnet table: six labelled rows, one embedded blank each.
void add_subnet_table(QWidget* host, BlankEntries& blanks)
{
    auto* table = new QWidget(host);
    table->setObjectName("network_subnet_table");
    table->setStyleSheet("#network_subnet_table { border: 1px solid " + QString::fromStdString(ui_kit::color("line")) +
                         "; }");
    auto* grid = new QGridLayout(table);
    grid->setColumnMinimumWidth(0, 210);
    grid->setColumnMinimumWidth(1, 430);
    // The order of the labels is also the order of the blanks: the three masks come first, then
    // the three address ranges. The loop bound of 6 has to match this list.
    const char* labels[] = {"第一子网掩码",     "第二子网掩码",     "第三子网掩码",
                            "第一子网IP地址段", "第二子网IP地址段", "第三子网IP地址段"};
    for (int row = 0; row < 6; ++row) {
        grid->setRowMinimumHeight(row, 48);
        QLabel* label = text_label(table, labels[row], "answer");
        label->setContentsMargins(12, 12, 12, 12);
        grid->addWidget(label, row, 0);
        auto* cell = new QWidget(table);
        // The cell is given its layout before the blank is made inside it.
        cell->setLayout(new QVBoxLayout());
        blanks.make_embedded_blank(cell, "panel", 24);
        grid->addWidget(cell, row, 1);
    }
    host->layout()->addWidget(table);
}

// The sub-questions after the route table: rows of labels and blanks, standalone stems, number 4's subnet table;
// number 3's figure (b) stands before the row that holds blank 9.
void build_application_items(QWidget* host, BlankEntries& blanks, const ApplicationPlan& plan,
                             const std::vector<ApplicationItem>& items)
{
    // Items are drawn strictly in list order, which keeps the blank numbers in step with the
    // sub-questions. Subnet tables and standalone stems are finished in their own branch; what
    // remains is a row.
    for (const ApplicationItem& item : items) {
        if (item.kind == ApplicationItem::Kind::SubnetTable) {
            add_subnet_table(host, blanks);
            continue;
        }
        if (item.kind == ApplicationItem::Kind::Text) {
            // A text item needs at least one part, since front() is read without a check; a part
            // without a value shows as empty text.
            QLabel* stem = text_label(host, item.parts.front().value_or(""), "answer");
            stem->setWordWrap(true);
            stem->setMaximumWidth(980);
            host->layout()->addWidget(stem);
            continue;
        }
        // Eight existing blanks mean that the next one is number 9, and a row without blanks does
        // not trigger the figure. add_picture stands last because it draws: it may run only once
        // the other tests hold. Its result then decides the caption, so a placeholder gets none.
        // The row that follows raises the count past 8, so the figure cannot appear twice. Blank 9
        // must be the first blank of its row for the count to be exactly 8 here.
        if (plan.nat_figure && blanks.size() == 8 && application_item_blanks(item) > 0 &&
            add_picture(host, plan.nat_figure->path, plan.nat_figure->max_width, plan.nat_figure->max_height)) {
            QLabel* caption = text_label(host, plan.nat_figure->caption, "body");
            caption->setContentsMargins(plan.nat_figure->caption_indent, 0, 0, 8);
            host->layout()->addWidget(caption);
        }
        QWidget* row = row_frame(host);
        bool first = true;
        for (const std::optional<std::string>& part : item.parts) {
            // A part without a value marks the place of a blank; a part with one is a label.
            if (!part) {
                blanks.make_inline_blank(row);
                first = false;
                continue;
            }
            QLabel* label = text_label(row, *part, "answer");
            label->setWordWrap(true);
            // Only a text that opens the row gets the plan's own wrap width. After any earlier
            // part, blank or text, the limit is 980.
            label->setMaximumWidth(first ? plan.stem_wrap_width(*part) : 980);
            row->layout()->addWidget(label);
            first = false;
        }
        finish_row(row);
    }
}

// Draws the topology, the route table, the sub-questions and the note from top to bottom. The
// route table comes before the sub-questions, so its blanks take the first numbers, and
// build_application_items counts on that when it looks for blank 9.
void build_application(QWidget* host, BlankEntries& blanks, const ApplicationPlan& plan,
                       const std::vector<ApplicationItem>* items)
{
    const ApplicationFigure& figure = plan.topology;
    // The picture is drawn whatever the caption is, because add_picture is evaluated first. The
    // caption needs both a loaded picture and a text.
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
        // Grid row 0 holds the headers, so plan row 0 lands in grid row 1.
        const int row = static_cast<int>(i) + 1;
        // A given destination is shown as text. Otherwise the cell holds a blank, with the plan's
        // suffix handed to it.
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
    // A null pointer means that there are no sub-question texts; the placeholder version still
    // creates the remaining blanks. The note below is shown in both cases.
    if (items != nullptr) {
        build_application_items(host, blanks, plan, *items);
    } else {
        build_application_placeholder(host, blanks, plan);
    }
    if (!plan.note.empty()) {
        QLabel* note = text_label(host, plan.note, "body");
        note->setWordWrap(true);
        note->setMaximumWidth(980);
        host->layout()->addWidget(note);
    }
}

void build_application_placeholder(QWidget* host, BlankEntries& blanks, const ApplicationPlan& plan)
{
    add_texts_placeholder(host);
    // The route table has already created its share. With 10 blanks in all and 4 in the table, 6
    // rows follow; at i = 4 there are 4 + 4 = 8 blanks, which is when the figure of number 3 is
    // due.
    const int remaining = plan.blank_count - plan.route_blank_count();
    for (int i = 0; i < remaining; ++i) {
        // Number 3 shows its figure (b) before the row of blank 9.
        if (plan.nat_figure && static_cast<int>(blanks.size()) == 8 &&
            add_picture(host, plan.nat_figure->path, plan.nat_figure->max_width, plan.nat_figure->max_height)) {
            host->layout()->addWidget(text_label(host, plan.nat_figure->caption, "body"));
        }
        add_blank_rows(host, blanks, 1);
    }
}

// Stands in for question texts that the content root does not carry.
void add_texts_placeholder(QWidget* host)
{
    QLabel* placeholder = text_label(host, missing_texts_text(), "body_strong", "muted");
    placeholder->setObjectName("network_texts_placeholder");
    // Extends the style set by text_label, so the muted text colour is kept.
    placeholder->setStyleSheet(placeholder->styleSheet() + " background: " +
                               QString::fromStdString(ui_kit::color("panel_soft")) + "; padding: 18px;");
    host->layout()->addWidget(placeholder);
}

// Draws picture, prompt and then the lines. The result of add_picture is not needed, because a
// picture that fails to load leaves its own placeholder.
void build_network_management(QWidget* host, BlankEntries& blanks, const NetworkManagementPlan& plan,
                              const std::vector<QuestionLine>* lines)
{
    add_picture(host, plan.image, plan.image_max_width, plan.image_max_height);
    host->layout()->addWidget(text_label(host, plan.prompt, "body"));
    if (lines != nullptr) {
        // A blank stands after every segment but the last; a single segment has its blank after it.
        for (const QuestionLine& line : *lines) {
            QWidget* row = row_frame(host);
            for (std::size_t i = 0; i < line.size(); ++i) {
                row->layout()->addWidget(text_label(row, line[i], "answer"));
                // Segments A, B, C give A, blank, B, blank, C, so three segments make two blanks.
                // A lone segment A gives A, blank. A line without segments gives an empty row and
                // no blank.
                if (i + 1 < line.size() || line.size() == 1) {
                    blanks.make_inline_blank(row);
                }
            }
            finish_row(row);
        }
        // Leaves before the fallback, which would otherwise add a second set of blanks.
        return;
    }
    add_texts_placeholder(host);
    // Keeps the grouping of the lines without their texts: counts of 2 and 1 give one row with two
    // blanks and a second row with one.
    for (const int count : plan.blanks_per_line) {
        QWidget* row = row_frame(host);
        for (int i = 0; i < count; ++i) {
            blanks.make_inline_blank(row);
        }
        finish_row(row);
    }
}

// A label in the code font, unchanged text (figure texts keep their spacing).
QLabel* code_label(QWidget* parent, const std::string& text, bool bold = false)
{
    return text_label(parent, text, bold ? "code_strong" : "code");
}

// A box with a one-pixel ink outline, added to `host` with `right_margin` kept free on its right; it stretches
// unless `fill` is false, and is at least `min_width` wide when given.
QWidget* outlined_box(QWidget* host, int right_margin, bool fill = true, std::optional<int> min_width = {})
{
    // The box sits inside an outer line widget that carries the margins, so the free space on the
    // right stays outside the outline. The inner box is returned with a vertical box layout, ready
    // for add_figure_lines.
    auto* line = new QWidget(host);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 4, right_margin, 4);
    auto* box = new QWidget(line);
    box->setObjectName("network_figure_box");
    // The selector limits the outline to the box; a rule without it would also frame the labels
    // and blanks inside.
    box->setStyleSheet("#network_figure_box { border: 1px solid " + QString::fromStdString(ui_kit::color("ink")) +
                       "; }");
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(2);
    if (min_width) {
        box->setMinimumWidth(*min_width);
    }
    row->addWidget(box, fill ? 1 : 0);
    // With stretch 0 for the box, this stretch takes the spare width and the box keeps to its
    // content or its minimum width.
    if (!fill) {
        row->addStretch(1);
    }
    qobject_cast<QBoxLayout*>(host->layout())->addWidget(line);
    return box;
}

void add_caption(QWidget* host, const std::string& text, int indent)
{
    // The indent is a left margin in pixels, used to place the caption under its figure.
    QLabel* caption = text_label(host, text, "body");
    caption->setObjectName("network_figure_caption");
    caption->setContentsMargins(indent, 2, 0, 6);
    host->layout()->addWidget(caption);
}

// One figure line into `parent` (a box layout): a text as a label; a blank line as a row with the text before,
// the next blank and the text after (when not empty); a blank pair with a second blank after the text between.
void add_figure_line(QWidget* parent, BlankEntries& blanks, const FigureLine& line)
{
    // A text line uses only its first text; the other fields are not read.
    if (line.kind == FigureLine::Kind::Text) {
        qobject_cast<QBoxLayout*>(parent->layout())->addWidget(code_label(parent, line.before));
        return;
    }
    QWidget* row = row_frame(parent);
    row->layout()->addWidget(code_label(row, line.before));
    blanks.make_inline_blank(row);
    // The pieces are created from left to right, so the second blank of a pair takes the number
    // right after the first.
    if (line.kind == FigureLine::Kind::BlankPair) {
        row->layout()->addWidget(code_label(row, line.between));
        blanks.make_inline_blank(row);
    }
    if (!line.after.empty()) {
        row->layout()->addWidget(code_label(row, line.after));
    }
    finish_row(row);
}

// The lines are added in list order, so blanks are numbered from the top line down. An empty list
// adds nothing.
void add_figure_lines(QWidget* parent, BlankEntries& blanks, const std::vector<FigureLine>& lines)
{
    for (const FigureLine& line : lines) {
        add_figure_line(parent, blanks, line);
    }
}

// How the summary table of a layout draws its cells.
struct TableLook {
    // Applies to the table's cells and to the packet cell below them.
    bool outlined = false;
    // Top and bottom margin in pixels, in the table's cells and in the packet cell.
    int text_pady = 4;
};

// A one-pixel ink outline around the named widget (not around its children).
void outline_widget(QWidget* widget)
{
    // The selector is built from the object name, so the name has to be set before this is called.
    widget->setStyleSheet("#" + widget->objectName() + " { border: 1px solid " +
                          QString::fromStdString(ui_kit::color("ink")) + "; }");
}

QWidget* table_cell(QWidget* table, const TableLook& look)
{
    auto* cell = new QWidget(table);
    cell->setObjectName("network_summary_cell");
    if (look.outlined) {
        outline_widget(cell);
    }
    // The cell comes back with an empty row layout; the caller adds the content first and the
    // stretch last, which keeps the content at the left.
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(6, look.text_pady, 6, look.text_pady);
    return cell;
}

// The summary table: the header row, then the rows (a text cell, a blank, or a text, a blank and a text); texts of
// the row whose first cell is "5" in the bold code font when `bold_fifth`.
QGridLayout* summary_table(QWidget* parent, BlankEntries& blanks, const DhcpPlan& plan, const DhcpTexts& texts,
                           const TableLook& look, bool bold_fifth)
{
    auto* table = new QWidget(parent);
    table->setObjectName("network_summary_table");
    auto* grid = new QGridLayout(table);
    // No gaps between cells, so that outlined cells meet and read as one table.
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    for (std::size_t i = 0; i < plan.column_widths.size(); ++i) {
        // The plan's widths are turned into pixels by a factor of 10: a width of 8 becomes a
        // minimum of 80.
        grid->setColumnMinimumWidth(static_cast<int>(i), plan.column_widths[i] * 10);
    }
    for (std::size_t i = 0; i < plan.headers.size(); ++i) {
        QWidget* cell = table_cell(table, look);
        cell->layout()->addWidget(text_label(cell, plan.headers[i], "body_strong"));
        qobject_cast<QBoxLayout*>(cell->layout())->addStretch(1);
        grid->addWidget(cell, 0, static_cast<int>(i));
    }
    for (std::size_t r = 0; r < texts.summary_rows.size(); ++r) {
        const std::vector<SummaryCell>& row = texts.summary_rows[r];
        // The row is tested for being empty before its first cell is read. The first cell must be
        // plain text equal to "5"; a first cell with a blank does not count.
        const bool bold = bold_fifth && !row.empty() && !row[0].blank && row[0].before == "5";
        for (std::size_t c = 0; c < row.size(); ++c) {
            QWidget* cell = table_cell(table, look);
            auto* layout = qobject_cast<QBoxLayout*>(cell->layout());
            if (!row[c].before.empty()) {
                QLabel* label = code_label(cell, row[c].before, bold);
                label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                layout->addWidget(label);
            }
            // The text after is shown only in cells with a blank. Blanks are created cell by cell
            // and row by row, so the numbers run from left to right, then down.
            if (row[c].blank) {
                blanks.make_inline_blank(cell);
                if (!row[c].after.empty()) {
                    layout->addWidget(code_label(cell, row[c].after, bold));
                }
            }
            layout->addStretch(1);
            // Shifted by one row because the headers occupy row 0.
            grid->addWidget(cell, static_cast<int>(r) + 1, static_cast<int>(c));
        }
    }
    qobject_cast<QBoxLayout*>(parent->layout())->addWidget(table);
    return grid;
}

// A frame in `host` whose right `right_margin` pixels stay free; the table goes inside.
QWidget* table_panel(QWidget* host, int right_margin)
{
    auto* line = new QWidget(host);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 4, right_margin, 4);
    auto* panel = new QWidget(line);
    panel->setLayout(new QVBoxLayout());
    // Margins and spacing are zero, so whatever is stacked in the panel joins without gaps.
    panel->layout()->setContentsMargins(0, 0, 0, 0);
    panel->layout()->setSpacing(0);
    row->addWidget(panel, 1);
    qobject_cast<QBoxLayout*>(host->layout())->addWidget(line);
    return panel;
}

// The packet lines in one cell of the table's own look under its rows, spanning `columns` columns.
void packet_under_table(QGridLayout* grid, BlankEntries& blanks, const DhcpTexts& texts, int columns,
                        bool with_blanks, const TableLook& look)
{
    // Takes the table widget as its parent, because the cell goes into the same grid as the
    // summary rows.
    auto* cell = new QWidget(grid->parentWidget());
    cell->setObjectName("network_packet_cell");
    if (look.outlined) {
        outline_widget(cell);
    }
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(6, look.text_pady, 6, look.text_pady);
    column->setSpacing(2);
    for (const FigureLine& line : texts.packet_lines) {
        // With `with_blanks` false no blanks are created, even for lines that are marked as having
        // one, so the packet does not use up any numbers.
        if (with_blanks) {
            add_figure_line(cell, blanks, line);
        } else {
            // These layouts show the decoded packet as text only: the first text of every line.
            column->addWidget(code_label(cell, line.before));
        }
    }
    // rowCount() is the first row below the existing ones: a header and three summary rows fill
    // rows 0 to 3, so the packet goes into row 4.
    grid->addWidget(cell, grid->rowCount(), 0, 1, columns);
}

// Used for a plan with an empty layout name. The summary is drawn as flowing rows in an outlined
// box instead of a grid, and its blanks come before those of the packet box.
void build_dhcp_question_one(QWidget* host, BlankEntries& blanks, const DhcpPlan& plan, const DhcpTexts& texts)
{
    QWidget* summary = outlined_box(host, 60);
    QWidget* header = row_frame(summary);
    for (const std::string& text : plan.headers) {
        header->layout()->addWidget(text_label(header, text, "body_strong"));
    }
    finish_row(header);
    for (std::size_t r = 0; r < texts.summary_rows.size(); ++r) {
        // The cells are the number, the text before the blank and the text after it; every row has its blank.
        const std::vector<SummaryCell>& cells = texts.summary_rows[r];
        // A row with fewer cells yields an empty string here instead of an access past its end.
        const auto cell_text = [&cells](std::size_t c) { return c < cells.size() ? cells[c].before : std::string(); };
        QWidget* row = row_frame(summary);
        row->layout()->addWidget(code_label(row, cell_text(0)));
        row->layout()->addWidget(code_label(row, cell_text(1), r == 0));
        // Made for every row whatever the cells' own blank flags say, so the number of summary
        // rows is the number of blanks in this box.
        blanks.make_inline_blank(row);
        if (!cell_text(2).empty()) {
            row->layout()->addWidget(code_label(row, cell_text(2)));
        }
        finish_row(row);
    }
    add_figure_lines(outlined_box(host, 0), blanks, texts.packet_lines);
}

// Each branch draws one layout from top to bottom, and that order also numbers the blanks. Layouts
// with the ipconfig box on top number its blanks first, while DHCP_CAPTURE_IPCONFIG starts with
// the table. A layout name that matches no branch ends in the last one.
void build_dhcp_figure(QWidget* host, BlankEntries& blanks, const DhcpPlan& plan, const DhcpTexts& texts)
{
    // Takes the larger of the two counts, so the packet cell spans the whole table even if widths
    // and headers differ in number: 4 headers and 5 widths give 5.
    const int columns = static_cast<int>(std::max(plan.headers.size(), plan.column_widths.size()));
    if (plan.layout.empty()) {
        build_dhcp_question_one(host, blanks, plan, texts);
    } else if (plan.layout == DHCP_RENEW_SINGLE_PACKET) {
        add_figure_lines(outlined_box(host, 690), blanks, texts.ipconfig_lines);
        add_caption(host, "图(a)", 470);
        // The summary of this layout is a single fixed row built here and not read from
        // summary_rows. Its blank comes after those of the ipconfig box and before those of the
        // packet lines.
        QWidget* panel = table_panel(host, 685);
        auto* table = new QWidget(panel);
        auto* grid = new QGridLayout(table);
        grid->addWidget(text_label(table, "编号", "body_strong"), 0, 0);
        grid->addWidget(text_label(table, "报文摘要", "body_strong"), 0, 1);
        grid->addWidget(code_label(table, "1"), 1, 0);
        auto* summary = new QWidget(table);
        summary->setLayout(new QHBoxLayout());
        summary->layout()->setContentsMargins(0, 0, 0, 0);
        summary->layout()->addWidget(code_label(summary, "DHCP:Reply, Type:DHCP "));
        blanks.make_inline_blank(summary);
        qobject_cast<QBoxLayout*>(summary->layout())->addStretch(1);
        grid->addWidget(summary, 1, 1);
        panel->layout()->addWidget(table);
        add_figure_lines(panel, blanks, texts.packet_lines);
        add_caption(host, "图(b)", 470);
    } else if (plan.layout == DHCP_RELEASE_RENEW_CAPTURE) {
        add_figure_lines(outlined_box(host, plan.top_box_right_padx.value_or(700), plan.top_box_fill_x,
                                      plan.top_box_min_width),
                         blanks, texts.ipconfig_lines);
        add_caption(host, "图（a） 在DHCP客户机执行 ipconfig/all 获得的信息", 24);
        QWidget* panel = table_panel(host, plan.panel_right_padx.value_or(70));
        const TableLook look{false, 4};
        QGridLayout* grid = summary_table(panel, blanks, plan, texts, look, false);
        // Setting a stretch on a column that does not exist would enlarge the grid, so the loop
        // also stops at the real column count.
        for (int c = 1; c < 4 && c < columns; ++c) {
            grid->setColumnStretch(c, 1);
        }
        // The packet is text only here, so the blanks of this layout lie in the ipconfig box and
        // the summary table.
        packet_under_table(grid, blanks, texts, columns, false, look);
        add_caption(host, "图（b） 在DHCP客户机上捕获的IP报文", 24);
    } else if (plan.layout == DHCP_ACK_QUESTIONS) {
        QWidget* panel = table_panel(host, plan.panel_right_padx.value_or(330));
        const TableLook look{false, 3};
        QGridLayout* grid = summary_table(panel, blanks, plan, texts, look, true);
        grid->setColumnStretch(2, 1);
        grid->setColumnStretch(3, 1);
        // Read before the packet is added, because adding it raises rowCount(). The divider needs
        // this number to land in the packet's row.
        const int packet_row = grid->rowCount();
        // With five columns and no full width, the packet spans columns 0 to 3 and the divider
        // below goes into column 4.
        packet_under_table(grid, blanks, texts, plan.packet_full_width ? columns : columns - 1, false, look);
        if (!plan.packet_full_width && columns > 1) {
            // Beside a packet that leaves the last column free, a line down that column's left edge.
            auto* line = new QFrame(grid->parentWidget());
            line->setObjectName("network_packet_divider");
            line->setFixedWidth(1);
            line->setStyleSheet("#network_packet_divider { background: " +
                                QString::fromStdString(ui_kit::color("ink")) + "; }");
            // Aligned only horizontally, so the line sits at the column's left edge and still
            // fills the height of the row.
            grid->addWidget(line, packet_row, columns - 1, Qt::AlignLeft);
        }
        host->layout()->addWidget(text_label(host, "分析图中信息并回答下列问题。", "answer"));
        for (std::size_t i = 0; i < texts.question_lines.size(); ++i) {
            QWidget* row = row_frame(host);
            row->layout()->addWidget(text_label(row, texts.question_lines[i].first, "answer"));
            blanks.make_inline_blank(row);
            row->layout()->addWidget(text_label(row, texts.question_lines[i].second, "answer"));
            // The index starts at 0, so 1 is the second sub-question. Its extra blank follows the
            // closing text and takes the next number.
            if (i == 1) {
                // The second sub-question asks for two addresses.
                blanks.make_inline_blank(row);
                row->layout()->addWidget(text_label(row, "。", "answer"));
            }
            finish_row(row);
        }
    } else if (plan.layout == DHCP_IPCONFIG_CAPTURE) {
        add_figure_lines(outlined_box(host, 480), blanks, texts.ipconfig_lines);
        add_caption(host, "图(a)", 760);
        QWidget* panel = table_panel(host, 0);
        const TableLook look{true, 7};
        QGridLayout* grid = summary_table(panel, blanks, plan, texts, look, false);
        // The packet's blanks are live in this layout and continue the numbering after the
        // ipconfig box and the summary rows.
        packet_under_table(grid, blanks, texts, columns, true, look);
        add_caption(host, "图(b)", 820);
    } else if (plan.layout == DHCP_CAPTURE_IPCONFIG) {
        QWidget* panel = table_panel(host, 0);
        const TableLook look{true, 5};
        QGridLayout* grid = summary_table(panel, blanks, plan, texts, look, true);
        packet_under_table(grid, blanks, texts, columns, true, look);
        add_caption(host, "图(a) 在DHCP客户机上捕获的IP报文及相关分析", 0);
        add_figure_lines(outlined_box(host, plan.top_box_right_padx.value_or(670), plan.top_box_fill_x,
                                      plan.top_box_min_width),
                         blanks, texts.ipconfig_lines);
        add_caption(host, "图(b) 在DHCP客户机执行ipconfig /all 获得的信息", 0);
    } else {
        // dhcp_ping_renew: fixed column widths, the packet in a box of its own.
        DhcpPlan fixed = plan;
        fixed.column_widths = {8, 18, 24, 28};
        QWidget* panel = table_panel(host, 350);
        QGridLayout* grid = summary_table(panel, blanks, fixed, texts, {true, 7}, false);
        // No check against the column count is needed, as the four fixed widths already create
        // columns 0 to 3.
        for (int c = 1; c < 4; ++c) {
            grid->setColumnStretch(c, 1);
        }
        add_figure_lines(outlined_box(host, 350), blanks, texts.packet_lines);
    }
}

} // namespace

void build_dhcp_content(QWidget* host, BlankEntries& blanks, const DhcpPlan& plan, const DhcpTexts* texts)
{
    // Tested before the texts, because this layout needs none: a picture and one row per blank are
    // the whole question.
    if (plan.layout == DHCP_IMAGE_BLANKS) {
        add_picture(host, plan.image, plan.image_max_width, plan.image_max_height);
        add_blank_rows(host, blanks, plan.blank_count);
        return;
    }
    if (texts != nullptr) {
        build_dhcp_figure(host, blanks, plan, *texts);
        return;
    }
    // Without its figure texts the question still offers its five blanks, in rule order.
    add_texts_placeholder(host);
    // Any headers the plan has are still shown as a single line above the blanks; an empty list
    // would only leave an empty row.
    if (!plan.headers.empty()) {
        QWidget* header = row_frame(host);
        for (const std::string& text : plan.headers) {
            header->layout()->addWidget(text_label(header, text, "body_strong"));
        }
        finish_row(header);
    }
    add_blank_rows(host, blanks, plan.blank_count);
}

namespace {

// Draws the intro, the picture if there is one and then the listing in block order, so the blanks
// are numbered down the listing.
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
        // A block is drawn only if its kind is exactly "text" or "blank"; any other kind is passed
        // over without using up a number.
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
        add_texts_placeholder(host);
        add_blank_rows(host, blanks, 5);
    }
}

// The listing of the question texts in the router module's blocks.
std::vector<RouterConfigBlock> router_blocks(const RouterTexts& texts)
{
    std::vector<RouterConfigBlock> blocks;
    for (const FigureLine& line : texts.blocks) {
        // A text line fills only the block's line field. Other kinds become a block with one
        // blank, whose prefix and suffix are the texts before and after; the text between is not
        // carried over.
        if (line.kind == FigureLine::Kind::Text) {
            blocks.push_back({"text", line.before, "", ""});
        } else {
            blocks.push_back({"blank", "", line.before, line.after});
        }
    }
    return blocks;
}

void empty_host(QWidget* host)
{
    QLayout* layout = host->layout();
    // takeAt(0) removes the first item and moves the rest up, so index 0 is right until it returns
    // null at the end. It also passes ownership of the item to the caller, hence the delete.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deletion waits for the event loop, so a rebuild started from a signal of one of
            // these widgets does not destroy it while it is still running. Hiding it at once keeps
            // the old content from showing until then.
            widget->deleteLater();
            widget->hide();
        }
        delete item;
    }
}

} // namespace

// The order of the tests is the priority: the first planner that returns a plan decides the view,
// and the returned kind tells the caller which one it was. The host must already have a layout, as
// empty_host uses it without a check.
ContentKind build_question_content(QWidget* host, BlankEntries& blanks, const ContentContext& context)
{
    empty_host(host);
    // The count has to restart at zero with each question, because the builders recognise blank 9
    // by the number of blanks made so far.
    blanks.clear();
    if (const auto plan = network_application_plan(context.page_title, context.subject_code, context.question)) {
        // Without a text store, or without an entry for this question number, the builder gets a
        // null pointer and shows its placeholder form. The DHCP and management branches work the
        // same way.
        build_application(host, blanks, *plan,
                          context.texts != nullptr ? context.texts->application(question_number(context.question))
                                                   : nullptr);
        return ContentKind::Application;
    }
    if (const auto plan = dhcp_protocol_spec(context.page_title, context.question)) {
        build_dhcp_content(host, blanks, *plan,
                   context.texts != nullptr ? context.texts->dhcp(question_number(context.question)) : nullptr);
        return ContentKind::Dhcp;
    }
    if (const auto plan = network_management_spec(context.page_title, context.question)) {
        build_network_management(
            host, blanks, *plan,
            context.texts != nullptr ? context.texts->network_management(question_number(context.question)) : nullptr);
        return ContentKind::NetworkManagement;
    }
    // Looked up before the plan, unlike in the branches above, because router_config_spec takes
    // the listing as an argument. Without texts it is given an empty list.
    const RouterTexts* router =
        context.texts != nullptr ? context.texts->router(question_number(context.question)) : nullptr;
    if (auto plan = router_config_spec(context.page_title, context.question, context.content_root,
                                       router != nullptr ? router_blocks(*router) : std::vector<RouterConfigBlock>{})) {
        if (router != nullptr) {
            // Replaces the intro in the plan, which is why this plan is not const like the others.
            plan->intro = router->intro;
        }
        build_router(host, blanks, *plan);
        return ContentKind::Router;
    }
    // Reached when no planner recognised the question, so a question of an unknown kind is also
    // drawn as an IP table.
    build_ip_table(host, blanks, context);
    return ContentKind::IpPlanning;
}

} // namespace zedo::network
