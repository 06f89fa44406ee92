/*
 * Implements two windows: one lists original entries with tick boxes and asks a callback to
 * restore the ticked ones, the other shows a scoring result as a table. The materials window keeps
 * paths, texts and boxes in three vectors filled in step, and copy_selected uses the shared index
 * to turn ticks into paths. The score window is filled once in its constructor and offers actions
 * to open the folder or score again. Both delete themselves when closed.
 */
#include "pages/operation/ui/session_windows.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/record_text.h"
#include "pages/operation/basic_questions.h"
#include "pages/operation/ui/page_style.h"
#include "ui_kit/reference_layout.h"
#include "ui_kit/ui/containers.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui/window_helpers.h"
#include "ui_kit/ui_tokens.h"
#include "ui_kit/ui_typography.h"

namespace zedo::pages {

using base::Value;
using ui_kit::color;

// Builds the list from entries while constructing and keeps only the strings and widgets it needs,
// so the entries value need not outlive this call.
SessionMaterialsWindow::SessionMaterialsWindow(QWidget* page, const Value& entries, const std::string& internal_id,
                                               std::function<bool(const std::vector<std::string>&)> restore)
    : QWidget(page, Qt::Window), m_restore(std::move(restore))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("原始素材");
    size_window_from_layout(this, "materials");
    setStyleSheet(QString("SessionMaterialsWindow { background: %1; }").arg(QString::fromStdString(color("page"))));
    auto* column = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->verticalScrollBar()->setFixedWidth(12);
    QWidget* body = ui_kit::make_filled_frame(nullptr, color("panel"));
    auto* rows = new QVBoxLayout(body);
    rows->setAlignment(Qt::AlignTop);
    // Anything that is not a sequence gives an empty list, and the window still opens with its
    // buttons.
    if (entries.is_sequence()) {
        for (const Value& entry : entries.items()) {
            const std::string path = base::member_text(entry, "path");
            // Only the exact kind "directory" is labelled as a folder; a missing or different kind
            // is labelled as a file.
            const std::string kind = base::member_text(entry, "kind") == "directory" ? "[文件夹]" : "[文件]";
            auto* row = new QWidget(body);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(4, 2, 4, 2);
            auto* box = new QCheckBox(row);
            line->addWidget(box);
            line->addWidget(styled_label(row, kind + "  " + path, "body_strong", "ink"), 1);
            line->addWidget(styled_label(row, internal_id, "body", "muted"));
            rows->addWidget(row);
            // These three vectors grow together, so one index means the same entry in each. An
            // entry skipped in one of them would make copy_selected restore the wrong path.
            m_paths.push_back(path);
            m_texts.push_back(kind + "  " + path);
            m_boxes.push_back(box);
        }
    }
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    auto* footer = new QHBoxLayout;
    m_select_all = new QCheckBox("全选", this);
    // The link runs one way: switching this box sets the rows, but unticking a single row leaves
    // this box as it is. The boxes are read when it is toggled, so connecting it after the rows
    // were built is not essential.
    connect(m_select_all, &QCheckBox::toggled, this, [this](bool on) {
        for (QCheckBox* box : m_boxes)
            box->setChecked(on);
    });
    footer->addWidget(m_select_all);
    footer->addStretch(1);
    footer->addWidget(soft_button(
        this, "关闭", [this] { close(); }, false, 96));
    footer->addWidget(soft_button(
        this, "复制", [this] { copy_selected(); }, true, 96));
    column->addLayout(footer);
}

// Collects the ticked paths in list order and hands them to the restore callback, reporting back
// through notice_requested.
void SessionMaterialsWindow::copy_selected()
{
    std::vector<std::string> ticked;
    for (std::size_t i = 0; i < m_boxes.size(); ++i) {
        if (m_boxes[i]->isChecked())
            ticked.push_back(m_paths[i]);
    }
    // With nothing ticked the user is asked to choose first, and the callback is not called.
    if (ticked.empty()) {
        emit notice_requested("未选择素材", "请先选择需要恢复的原始素材。");
        return;
    }
    // The success notice depends on the callback answering true. If it is empty or answers false,
    // no notice is sent from here.
    if (m_restore && m_restore(ticked))
        emit notice_requested("复制完成", "所选原始素材已复制到考生文件夹。");
}

SimpleScoreWindow::SimpleScoreWindow(QWidget* page, const Value& result, std::function<void()> open_folder,
                                     std::function<void()> rescore)
    : QWidget(page, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("评分");
    size_window_from_layout(this, "score_result");
    setStyleSheet(QString("SimpleScoreWindow { background: %1; }").arg(QString::fromStdString(color("page"))));
    auto* column = new QVBoxLayout(this);
    QWidget* header = bordered_frame(this, "panel", "line");
    auto* header_row = new QHBoxLayout(header);
    header_row->addWidget(soft_button(header, "考生文件夹", std::move(open_folder), false, 112));
    // The result window closes before scoring starts again. Deletion on close is deferred, so the
    // callback held by this lambda can still be called afterwards, and an empty one is skipped.
    header_row->addWidget(soft_button(
        header, "重新评分",
        [this, rescore = std::move(rescore)] {
            close();
            if (rescore)
                rescore();
        },
        false, 104));
    // The colour follows simple_score_full: a full score uses the colour for correct text,
    // anything less the one for wrong text.
    m_heading = styled_label(header, simple_score_heading(result), "",
                             simple_score_full(result) ? "correct_text" : "wrong_text");
    m_heading->setFont(ui_kit::to_qfont(ui_kit::question_font_for("question_body")));
    header_row->addWidget(m_heading, 1);
    column->addWidget(header);
    // Each pair is a caption and a width in pixels. The order has to match the keys further down,
    // with the result column last.
    const std::vector<std::pair<const char*, int>> columns = {{"序号", 52},      {"满分", 58},      {"得分", 58},
                                                              {"逻辑", 70},      {"知识要点", 150}, {"评分要求", 260},
                                                              {"标准答案", 110}, {"考生答案", 110}, {"结果", 70}};
    // The pointer is null when the result has no such list; the table then has its header and no
    // rows.
    const Value* rows = base::list_member(result, "rows");
    m_table =
        new QTableWidget(rows ? static_cast<int>(rows->items().size()) : 0, static_cast<int>(columns.size()), this);
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setMinimumSectionSize(45);
    m_table->verticalScrollBar()->setFixedWidth(12);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        m_table->setHorizontalHeaderItem(static_cast<int>(c), new QTableWidgetItem(columns[c].first));
        m_table->setColumnWidth(static_cast<int>(c), columns[c].second);
    }
    // The eight keys serve columns 0 to 7. Column 8 has no key, because its text is worked out
    // from the "correct" member.
    const char* keys[] = {"ordinal",         "max_points",  "points",          "logic",
                          "knowledge_point", "requirement", "standard_answer", "candidate_answer"};
    for (int r = 0; rows && r < static_cast<int>(rows->items().size()); ++r) {
        const Value& row = rows->items()[static_cast<std::size_t>(r)];
        // The bound of 9 has to equal the number of columns above; a column added there also needs
        // a key or a case of its own here.
        for (int c = 0; c < 9; ++c) {
            // Only a real boolean true counts as correct. A missing member, or a text such as
            // "true", gives the wrong mark.
            const bool correct =
                row.is_map() && row.get("correct") && row.get("correct")->is_bool() && row.get("correct")->as_bool();
            const std::string text = c < 8 ? base::member_text(row, keys[c]) : (correct ? "正确" : "错误");
            auto* item = new QTableWidgetItem(QString::fromStdString(text));
            // Columns 4 and 5, the knowledge point and the requirement, are aligned left; the
            // others hold short values and are centred.
            item->setTextAlignment(c == 4 || c == 5 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
            // The table takes ownership of the item, so it is not deleted here.
            m_table->setItem(r, c, item);
        }
    }
    column->addWidget(m_table, 1);
}

} // namespace zedo::pages
