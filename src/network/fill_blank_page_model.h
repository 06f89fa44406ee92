#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/value.h"
#include "network/catalog.h"
#include "services/learning/desktop_learning.h"

// The state of the network fill-blank page without its widgets: the categories, the questions of the current
// category with their states and stored answers, loading and storing blank answers, the plain submit and the texts
// the page shows for them.
namespace zedo::network {

/// What the page shows after loading a question.
struct LoadedQuestion {
    std::size_t index = 0;
    std::vector<std::string> blank_texts;    ///< the stored answer written back into the blanks
    std::string single_answer;               ///< the stored answer for the single answer value
    std::optional<std::string> badge_result; ///< "correct", "wrong", or none while unanswered
    std::string badge_number;
    std::string topic; ///< "{category} · {type}"
    std::string title;
    std::string state_label;      ///< "未作答" or "已作答"
    std::string toolbar_total;    ///< " 共%s题 "
    std::string toolbar_number;   ///< "第%s题 "
    std::string toolbar_internal; ///< "内部编号：%s "
    std::string toolbar_score;    ///< "满分：%s分 "
    std::string status;           ///< "当前第 {} 题，共 {} 题。"
};

/// The outcome of a plain submit.
struct PlainSubmitOutcome {
    bool refused = false; ///< no blank held text: only the status "请先输入答案。"
    std::string status;
    std::string score_line;   ///< "考生得 {} 分", "考生得 0 分" or "答案已保存，评分逻辑待接入"
    std::string score_colour; ///< "correct_text", "wrong_text" or "muted"
    std::string state;        ///< "correct", "wrong", or "answered" when the question has no standard
    services::PracticeRecord record;
};

/// Normalises an answer or standard for the plain submit: "，" becomes ",", stripped, lower-cased.
std::string normalize_plain_answer(const std::string& text);

class FillBlankPageModel {
public:
    /// The page's mode and the records under its bank key (a list, or null when the bank has none).
    FillBlankPageModel(CatalogPage page, base::Value records);

    const CatalogPage& page() const { return m_page; }
    /// The records under the page's bank key (null when the bank has none).
    const base::Value& records() const { return m_records; }
    const std::vector<KnowledgePoint>& knowledge_points() const { return m_points; }
    const std::vector<base::Value>& questions() const { return m_questions; }
    std::size_t category_index() const { return m_category; }
    std::size_t current_index() const { return m_current; }
    const base::Value& current_question() const;
    const std::string& state(std::size_t index) const { return m_states.at(index); }
    const std::optional<std::string>& stored_answer(std::size_t index) const { return m_answers.at(index); }

    /// Makes category `index` current, rebuilds its questions with every state "unanswered" and every answer
    /// dropped, loads question 0 and returns the status "已切换到 {}，共 {} 题。".
    std::string select_category(std::size_t index);
    /// Makes the (clamped) question current; `blank_count` blanks were built for it.
    LoadedQuestion load_question(std::size_t index, std::size_t blank_count);
    /// Stores the blank texts of the current question; nothing when it has no blanks.
    void store_blank_answers(const std::vector<std::string>& blank_texts);
    /// Replaces the question list (a bank filter's result) with every state "unanswered" and every answer dropped.
    void replace_questions(std::vector<base::Value> questions);
    /// Sets the state of the current question ("correct" or "wrong").
    void set_current_state(const std::string& state);
    /// The plain submit of the current question's blanks (or, without blanks, of the single answer).
    PlainSubmitOutcome plain_submit(const std::vector<std::string>& blank_texts, const std::string& single_answer);

private:
    void reset_states();

    CatalogPage m_page;
    base::Value m_records;
    std::vector<KnowledgePoint> m_points;
    std::vector<base::Value> m_questions;
    std::vector<std::string> m_states;
    std::vector<std::optional<std::string>> m_answers;
    std::size_t m_category = 0;
    std::size_t m_current = 0;
};

} // namespace zedo::network
