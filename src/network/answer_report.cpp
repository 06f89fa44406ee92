/*
 * Finds a network question by a typed id and scores a list of answers for it without the page. The
 * lookup walks the categories and questions that the catalogue builds for both pages, and yields a
 * context holding page title, subject code and question. The report function takes such a context,
 * picks the question's rules, evaluates the blanks and turns the result into a map. Both functions
 * signal failure by throwing ValueError.
 */
#include "network/answer_report.h"

#include "base/errors.h"
#include "base/record_text.h"
#include "base/text.h"
#include "network/catalog.h"
#include "network/evaluation.h"

namespace zedo::network {
namespace {

struct PageSource {
    const char* page_title;
    const char* bank_key;
};

// Pairs a page title with the bank key of its records; the title also decides which built-in
// questions the catalogue returns.
constexpr PageSource PAGES[] = {{PAGE_COMPREHENSIVE, "basic_operation_questions"},
                                {"应用题", "network_application_questions"}};

base::Value page_records(const base::Value& bank, const char* key)
{
    // A bank that is no map, or lacks the key, gives a null value, which makes the catalogue fall
    // back to its built-in questions.
    const base::Value* records = bank.is_map() ? bank.as_map().find(key) : nullptr;
    return records != nullptr ? *records : base::Value();
}

} // namespace

RuleQuestionContext find_network_question(const std::string& id, const base::Value& bank)
{
    const std::string wanted = base::strip(id);
    // All matches are collected instead of stopping at the first, because an internal id may occur
    // in more than one category.
    std::vector<RuleQuestionContext> found;
    std::vector<std::string> names;
    for (const PageSource& source : PAGES) {
        const CatalogPage page{source.page_title, "35", ""};
        const base::Value records = page_records(bank, source.bank_key);
        for (const KnowledgePoint& point : build_knowledge_points(page, records)) {
            for (const base::Value& question : questions_for_category(page, point.name, records)) {
                const std::string name = point.name + "/" + base::member_text(question, "number");
                // One test covers both id forms, so a question that matched by both would still be
                // added once.
                if (wanted == name || wanted == base::member_text(question, "internal_id")) {
                    found.push_back({page.page_title, page.subject_code, question});
                    names.push_back(name);
                }
            }
        }
    }
    if (found.empty()) {
        throw base::ValueError("没有编号为 " + wanted + " 的网络题目");
    }
    if (found.size() > 1) {
        // Lists the matches as category/number, the form the user can type to pick one.
        std::string list;
        for (const std::string& name : names) {
            list += (list.empty() ? "" : "、") + name;
        }
        throw base::ValueError("编号 " + wanted + " 对应多道题目（" + list + "），请用 分类/题号 指定");
    }
    return found.front();
}

base::Value network_score_report(const NetworkRuleContent& content, const RuleQuestionContext& context,
                                 const std::vector<std::string>& answers)
{
    const std::vector<NetworkScoringRule> rules =
        comprehensive_scoring_rules(content, context, question_number(context.question));
    // Checked before evaluation, so a question without rules is reported as an error and not as a
    // score of zero.
    if (rules.empty()) {
        throw base::ValueError("该题目没有评分规则");
    }
    const NetworkScoringResult result = evaluate_rules(rules, blank_answer_values(answers, true, ""));
    base::Value::Items blanks;
    for (const NetworkScoreRow& row : result.rows) {
        base::Map blank;
        blank.set("blank", row.index);
        blank.set("answer", row.candidate);
        blank.set("verdict", row.right() ? "正确" : "错误");
        blank.set("points", row.earned.to_double());
        blank.set("maximum", row.score.to_double());
        blanks.push_back(base::Value::map(std::move(blank)));
    }
    base::Map report;
    report.set("question", base::member_text(context.question, "category") + "/" +
                               base::member_text(context.question, "number"));
    report.set("blanks", base::Value::list(std::move(blanks)));
    report.set("earned", result.earned.to_double());
    report.set("maximum", result.maximum.to_double());
    report.set("full_marks", result.full_marks());
    return base::Value::map(std::move(report));
}

} // namespace zedo::network
