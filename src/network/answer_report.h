#pragma once

#include <string>
#include <vector>

#include "base/value.h"
#include "network/rule_content.h"
#include "network/rule_table.h"

// Scoring a list of blank answers outside the page, with the page's own question lists, rule table and
// evaluation: the developer command line and the tests use it.
namespace zedo::network {

/// The question `id` among the questions the two network pages show: "CATEGORY/NUMBER" ("应用题/NUMBER" for the
/// application page; the category name as the rail shows it) or the internal id the toolbar shows. `bank` is the
/// subject's choice bank, whose records under "basic_operation_questions" and "network_application_questions"
/// take the place of the built-in questions as on the pages (null for the built-in catalogue). Throws ValueError
/// when no question or more than one has that id.
RuleQuestionContext find_network_question(const std::string& id, const base::Value& bank);

/// Scores the blank texts in blank order (each stripped, as the page's snapshot) with the question's rules:
/// {"question", "blanks": [{"blank", "answer", "verdict" "正确"/"错误", "points", "maximum"}], "earned",
/// "maximum", "full_marks"}. Throws ValueError when the question has no rules.
base::Value network_score_report(const NetworkRuleContent& content, const RuleQuestionContext& context,
                                 const std::vector<std::string>& answers);

} // namespace zedo::network
