#pragma once

// Core headers first: the learning services use the name "emit", which Qt defines as a macro.
#include "network/fill_blank_page_model.h"
#include "network/question_texts.h"
#include "network/ui/blank_entries.h"
#include "network/ui/fill_blank_scoring_window.h"

#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <memory>

class QLabel;

namespace zedo::ui_kit {
class QuestionNumberBadge;
} // namespace zedo::ui_kit

// The network-specific part of the fill-blank page: the question area (badge, topic, title, content with its
// blanks, status line, "提交答案" and the result panel) and the side cards ("总评分", answer state, question type).
// The surrounding frame (toolbar, category rail, picker, search, bank filter, timer) belongs to the choice page.
namespace zedo::network {

class FillBlankQuestionPanel : public QWidget {
    Q_OBJECT

public:
    /// `record` receives every learning record of the panel (plain submits and scores). The side cards are built
    /// beside the question area, or into their own widget under `side_parent` when given (see side()).
    FillBlankQuestionPanel(QWidget* parent, FillBlankPageModel& model,
                           std::shared_ptr<const NetworkRuleContent> content, std::filesystem::path content_root,
                           std::function<void(const services::PracticeRecord&)> record,
                           QWidget* side_parent = nullptr);

    /// The source line of a question in the "题目来源" card (default: its `source_text`).
    std::function<std::string(const base::Value& question)> source_text;
    /// Called after a submit or a scoring changed the current question's state.
    std::function<void()> on_outcome;
    /// The content root's question texts (null: every figure shows its placeholder).
    std::shared_ptr<const NetworkQuestionTexts> question_texts;

    /// Shows question `index` of the model's list and writes its stored answer back into the blanks.
    void load_question(std::size_t index);
    /// "提交答案": the threaded scoring for a question with rules, else the plain submit.
    void handle_submit_answer();
    /// The plain submit (also Enter in a blank of a question without rules).
    void submit_blank_answer();

    BlankEntries& blanks() { return m_blanks; }
    FillBlankScoring& scoring() { return *m_scoring; }
    QLabel* status_label() const { return m_status; }
    QLabel* score_label() const { return m_score; }
    QLabel* answer_state_label() const { return m_state; }
    QLabel* source_text_label() const { return m_source; }
    QLabel* topic_label() const { return m_topic; }
    QLabel* title_label() const { return m_title; }
    QWidget* content_host() const { return m_content_host; }
    /// The side cards' widget.
    QWidget* side() const { return m_side; }
    QWidget* result_panel() const { return m_result_panel; }
    ui_kit::QuestionNumberBadge* question_badge() const { return m_badge; }

private:
    std::function<void()> guarded(std::function<void()> action);
    void build_question_area(QWidget* area);
    void build_side(QWidget* side);
    void store_answers();
    void apply_result(const NetworkScoringResult& result);
    void set_score_line(const std::string& text, const std::string& colour);
    ScoringStart current_start() const;

    FillBlankPageModel& m_model;
    std::filesystem::path m_content_root;
    std::function<void(const services::PracticeRecord&)> m_record;
    BlankEntries m_blanks;
    std::unique_ptr<FillBlankScoring> m_scoring;
    ui_kit::QuestionNumberBadge* m_badge = nullptr;
    QLabel* m_topic = nullptr;
    QLabel* m_title = nullptr;
    QWidget* m_content_host = nullptr;
    QLabel* m_status = nullptr;
    QWidget* m_result_panel = nullptr;
    QLabel* m_score = nullptr;
    QLabel* m_state = nullptr;
    QLabel* m_type = nullptr;
    QLabel* m_source = nullptr;
    QWidget* m_side = nullptr;
};

} // namespace zedo::network
