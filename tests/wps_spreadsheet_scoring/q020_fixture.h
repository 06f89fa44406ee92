#pragma once

// Question 20 as test data: its 23 native scoring groups (35 conditions) with texts and points of our own, the
// reviewed rules rebuilt from them, and a question record that carries both with a matching prompt layout.

#include <string>

#include "base/text.h"
#include "base/value.h"
#include "wps_spreadsheet_scoring/rules/q020_rules.h"

namespace zedo::testing {

/// Conditions per group and the group's points; the points of each step add up to its weight.
inline const std::pair<int, const char*> Q020_GROUPS[23] = {
    {2, "1"}, {1, "0.5"}, {1, "0.5"}, {1, "1"},  {2, "1"},  {1, "0.5"}, {1, "0.5"}, {1, "1"},
    {2, "1"}, {1, "1"},   {1, "1"},   {4, "1"},  {2, "1"},  {1, "1"},   {3, "1"},  {2, "1"},
    {1, "0.5"}, {1, "0.5"}, {1, "1"}, {1, "1"},  {1, "1"},  {1, "1"},   {3, "1"},
};

inline base::Value q020_native_groups()
{
    base::Value groups = base::Value::list();
    for (int g = 0; g < 23; ++g) {
        base::Value rows = base::Value::list();
        for (int c = 0; c < Q020_GROUPS[g].first; ++c) {
            const std::string label = base::concat("G", std::to_string(g + 1), "C", std::to_string(c + 1));
            rows.append(base::Value::map({{"logic", base::Value::list({"并且"})},
                                          {"knowledge_point", base::Value::list({"知识点" + label, "其他"})},
                                          {"requirement", base::Value::list({"要求" + label})},
                                          {"standard_answer", base::Value::list({"答案" + label})}}));
        }
        groups.append(base::Value::map({{"source_ordinal", g + 1},
                                        {"logic", base::Value::list({Q020_GROUPS[g].first > 1 ? "并且" : "单一"})},
                                        {"points", std::string(Q020_GROUPS[g].second)},
                                        {"rows", rows}}));
    }
    return groups;
}

/// A question-20 record whose stored reviewed rules equal the rebuild.
inline base::Value q020_question()
{
    const base::Value native = q020_native_groups();
    const base::Value image = base::Value::map({{"description", "数据透视表样例"},
                                                {"path", "assets/wps_spreadsheet/Q020/prompt_images/pivot.png"},
                                                {"size", 3},
                                                {"sha256", std::string(64, 'a')}});
    base::Value steps = base::Value::list();
    const int weights[] = {60, 40, 30, 30, 40};
    for (int s = 1; s <= 5; ++s) {
        steps.append(base::Value::map({{"id", "Q020-S0" + std::to_string(s)},
                                       {"ordinal", s},
                                       {"practice_step_id", "Q020-P0" + std::to_string(s)},
                                       {"score_units", weights[s - 1]}}));
    }
    return base::Value::map({
        {"id", "WPSSHEET-Q020"},
        {"ordinal", 20},
        {"source_internal_id", 37081},
        {"prompt", "按要求整理期评成绩。图1数据透视表如下。"},
        {"prompt_segments",
         base::Value::list({base::Value::map({{"type", "text"}, {"text", "按要求整理期评成绩。"}}),
                            base::Value::map({{"type", "image"}, {"path", *image.get("path")}, {"sha256", *image.get("sha256")}}),
                            base::Value::map({{"type", "text"}, {"text", "图1数据透视表如下。"}})})},
        {"prompt_images", base::Value::list({image})},
        {"steps", steps},
        {"native_scoring_groups", native},
        {"reviewed_scoring_rules", wps_spreadsheet_scoring::q020_reviewed_rules(native)},
    });
}

} // namespace zedo::testing
