#include "mock_exam/ui/paper_selection.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "mock_exam/exam_profile.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/python_paper_detail.h"
#include "mock_exam/ui/exam_window_style.h"
#include "ui_kit/ui/motion_animations.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui_tokens.h"
#include "ui_kit/ui_typography.h"

namespace zedo::mock_exam {

namespace {

std::int64_t count_of(const base::Value& counts, const std::string& key)
{
    const double number = member_number(counts.is_map() ? counts.get(key) : nullptr);
    return std::isnan(number) ? 0 : static_cast<std::int64_t>(number);
}

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

std::vector<SelectionRow> wps_selection_rows(const base::Value& counts, const base::Value& config)
{
    std::vector<std::pair<std::string, std::string>> sections = {
        {"choice", "选择题"}, {"basic_operation", "基本操作题"}, {"web", "上网"},
        {"wps_word", "WPS文字"}, {"wps_sheet", "WPS表格"},      {"wps_presentation", "WPS演示"}};
    if (config.is_map() && config.get("sections")) {
        try {
            const ExamProfile profile = build_exam_profile(config);
            if (profile.sections.items().size() == 6) {
                sections.clear();
                for (const base::Value& section : profile.sections.items())
                    sections.emplace_back(member_text(section, "code"), member_text(section, "title"));
            }
        } catch (const std::exception&) {
            // A configuration without a usable profile keeps the default rows.
        }
    }
    std::vector<SelectionRow> rows;
    for (const auto& [code, title] : sections)
        rows.push_back({code, title, count_of(counts, code)});
    return rows;
}

std::vector<SelectionRow> python_selection_rows(const base::Value& counts, const base::Value& config)
{
    std::vector<SelectionRow> rows;
    const base::Value* sections = config.get("sections");
    std::vector<std::int64_t> sizes;
    if (sections && sections->is_sequence())
        for (const base::Value& section : sections->items())
            sizes.push_back(static_cast<std::int64_t>(member_number(section.get("question_count"))));
    const auto key_of = [](const std::string& code) -> std::string {
        if (code == "basic_operation")
            return "basic";
        if (code == "simple_application")
            return "simple";
        if (code == "comprehensive_application")
            return "comprehensive";
        return code;
    };
    if (sizes == std::vector<std::int64_t>{40, 3, 2, 1}) {
        rows.push_back({"", "1、选择题（共40小题）", 0, true});
        int number = 1;
        for (const auto& quota : detail::CHOICE_QUOTAS) {
            const std::string key = "choice:" + std::string(quota.knowledge_point);
            rows.push_back({key,
                            "（" + std::to_string(number++) + "）" + quota.knowledge_point + "（共" +
                                std::to_string(quota.count) + "小题）",
                            count_of(counts, key)});
        }
        const char* names[][3] = {{"2、基本操作题（共3小题）", "（1）基本操作题（共3小题）", "basic"},
                                  {"3、简单应用题（共2小题）", "（1）简单应用题（共2小题）", "simple"},
                                  {"4、综合应用题（共1小题）", "（1）综合应用题（共1小题）", "comprehensive"}};
        for (const auto& name : names) {
            rows.push_back({"", name[0], 0, true});
            rows.push_back({name[2], name[1], count_of(counts, name[2])});
        }
        return rows;
    }
    int number = 1;
    for (const base::Value& section : sections->items()) {
        const std::string key = key_of(member_text(section, "code"));
        rows.push_back({key,
                        std::to_string(number++) + "、" + member_text(section, "title") + "（共" +
                            member_text(section, "question_count") + "小题）",
                        count_of(counts, key)});
    }
    return rows;
}

std::int64_t set_number_of(const std::string& text)
{
    std::string digits = text;
    for (const char* mark : {"第", "套"}) {
        const std::size_t at = digits.find(mark);
        if (at != std::string::npos)
            digits.erase(at, std::string(mark).size());
    }
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw base::ValueError("“" + text + "”不是有效的套号");
    return std::stoll(digits);
}

PaperSelectionDialog::PaperSelectionDialog(QWidget* parent, int width, int height,
                                           const std::vector<SelectionRow>& rows, const char* confirm_label,
                                           bool with_back)
    : QDialog(parent)
{
    setWindowTitle("指定考试题目");
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(width, height);
    setStyleSheet(q("QDialog { background: " + ui_kit::color("card_background") + "; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 16);
    if (with_back) {
        auto* title = new QLabel("指定考试题目", this);
        title->setFont(ui_kit::to_qfont(ui_kit::scaled_font("section_title")));
        title->setFixedHeight(52);
        layout->addWidget(title);
    } else {
        // The Office dialog is borderless: its own title bar carries the title and the close button, and
        // dragging the bar or its title moves the dialog.
        setWindowFlag(Qt::FramelessWindowHint, true);
        layout->setContentsMargins(1, 1, 1, 16);
        m_title_bar = new QWidget(this);
        m_title_bar->setFixedHeight(30);
        m_title_bar->setStyleSheet(q("background: " + ui_kit::color("secondary_background") + ";"));
        auto* bar = new QHBoxLayout(m_title_bar);
        bar->setContentsMargins(10, 0, 0, 0);
        m_title_label = new QLabel("指定考试题目", m_title_bar);
        m_title_label->setFont(ui_kit::to_qfont(ui_kit::scaled_font("body_strong")));
        bar->addWidget(m_title_label, 1);
        auto* close_button = new QPushButton("×", m_title_bar);
        close_button->setFlat(true);
        close_button->setFixedWidth(40);
        close_button->setStyleSheet(q("QPushButton:pressed { background: " + ui_kit::color("wrong") + "; color: " +
                                      ui_kit::color("on_primary") + "; }"));
        connect(close_button, &QPushButton::clicked, this, &PaperSelectionDialog::cancel);
        bar->addWidget(close_button);
        layout->addWidget(m_title_bar);
        install_window_drag(m_title_bar, this);
        install_window_drag(m_title_label, this);
    }
    auto* body = new QVBoxLayout;
    for (const SelectionRow& row : rows) {
        if (row.heading) {
            auto* heading = new QLabel(q(row.label), this);
            heading->setFont(ui_kit::to_qfont(ui_kit::scaled_font("section_regular")));
            heading->setContentsMargins(0, 7, 0, 4);
            body->addWidget(heading);
            continue;
        }
        auto* line = new QHBoxLayout;
        auto* label = new QLabel(q(row.label), this);
        label->setFont(ui_kit::to_qfont(ui_kit::scaled_font("question_regular")));
        label->setContentsMargins(row.key.rfind("choice:", 0) == 0 || with_back ? 34 : 12, 0, 10, 0);
        auto* combo = new QComboBox(this);
        combo->setEditable(false);
        combo->setFont(ui_kit::to_qfont(ui_kit::scaled_font("body_large")));
        if (row.sets <= 0) {
            combo->addItem("无可用试题");
            combo->setEnabled(false);
        } else {
            for (std::int64_t set = 1; set <= row.sets; ++set)
                combo->addItem(q("第" + std::to_string(set) + "套"));
        }
        line->addWidget(label, 1);
        line->addWidget(combo);
        body->addLayout(line);
        m_combos.emplace_back(row.key, combo);
    }
    body->addStretch(1);
    layout->addLayout(body, 1);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    if (with_back) {
        auto* back = new QPushButton("返回", this);
        connect(back, &QPushButton::clicked, this, &PaperSelectionDialog::cancel);
        actions->addWidget(back);
    }
    auto* ok = new QPushButton(confirm_label, this);
    ok->setCursor(Qt::PointingHandCursor);
    ok->setStyleSheet(q("QPushButton { background: " + ui_kit::color("primary") + "; color: " +
                        ui_kit::color("on_primary") + "; border: none; padding: 6px 18px; } QPushButton:pressed { background: " +
                        ui_kit::color("primary_pressed") + "; }"));
    connect(ok, &QPushButton::clicked, this, &PaperSelectionDialog::confirm);
    actions->addWidget(ok);
    layout->addLayout(actions);
}

void PaperSelectionDialog::open_modal()
{
    if (QWidget* home = parentWidget()) {
        const QPoint origin = home->mapToGlobal(QPoint(0, 0));
        move(origin.x() + std::max(0, (home->width() - width()) / 2),
             origin.y() + std::max(0, (home->height() - height()) / 2));
    }
    setWindowModality(Qt::ApplicationModal);
    show();
    ui_kit::animate_window_opacity(this, 0, 1, "page", "enter");
    raise();
    activateWindow();
}

QComboBox* PaperSelectionDialog::combo(const std::string& key) const
{
    for (const auto& [row, box] : m_combos)
        if (row == key)
            return box;
    return nullptr;
}

base::Value PaperSelectionDialog::selections() const
{
    base::Map chosen;
    for (const auto& [key, box] : m_combos)
        chosen.set(key, set_number_of(box->currentText().toStdString()));
    return base::Value(std::move(chosen));
}

void PaperSelectionDialog::confirm()
{
    if (m_done)
        return;
    try {
        const base::Value chosen = selections();
        build(chosen);
    } catch (const std::exception& error) {
        QMessageBox::critical(this, "指定考试题目", q(error.what()));
        return;
    }
}

void PaperSelectionDialog::cancel()
{
    if (m_done)
        return;
    m_done = true;
    QDialog::done(QDialog::Rejected); // hides (and with delete-on-close deletes) without a close request
}

WpsPaperSelectionDialog::WpsPaperSelectionDialog(QWidget* parent, const base::Value& config, Confirm on_confirm,
                                                 std::optional<OfficeLoaders> loaders)
    : PaperSelectionDialog(parent, 566, 561, wps_selection_rows(wps_custom_set_counts(loaders, config), config),
                           "确定", false),
      m_config(config), m_on_confirm(std::move(on_confirm)), m_loaders(std::move(loaders))
{
}

void WpsPaperSelectionDialog::build(const base::Value& selections)
{
    const base::Value paper = build_wps_custom_paper(m_config, selections, m_loaders);
    auto confirm = m_on_confirm;
    cancel(); // the dialog has gone before the exam opens
    if (confirm)
        confirm(paper, selections);
}

CustomPaperSelectionDialog::CustomPaperSelectionDialog(QWidget* parent, const base::Value& catalog, Confirm on_confirm,
                                                       const base::Value& config)
    : PaperSelectionDialog(parent, 620, 640,
                           python_selection_rows(custom_set_counts(catalog, python_exam_config(config)),
                                                 python_exam_config(config)),
                           "开始考试", true),
      m_catalog(catalog), m_config(python_exam_config(config)), m_on_confirm(std::move(on_confirm))
{
}

void CustomPaperSelectionDialog::build(const base::Value& selections)
{
    const PythonPaperDraw paper = build_custom_paper(m_catalog, selections, m_config);
    auto confirm = m_on_confirm;
    cancel();
    if (confirm)
        confirm(paper, selections);
}

} // namespace zedo::mock_exam
