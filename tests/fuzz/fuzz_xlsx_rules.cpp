// Reads arbitrary bytes as a JSON rule (or a list of rules), validates it and, when it passes, prepares and
// evaluates it on a small workbook model. Only configuration errors may come out, and every row must be a
// bounded JSON value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/errors.h"
#include "base/json.h"
#include "wps_spreadsheet_scoring/result.h"
#include "wps_spreadsheet_scoring/rules/rules.h"

namespace {

using zedo::base::Value;

// The model is parsed once, on the first call, and shared by every later input; it is const, so
// one input cannot change what the next is scored against.
const Value& workbook()
{
    // The x delimiter is needed because the formula "SUM(B2:C2)" contains a parenthesis followed
    // by a quote, which would end a plain raw string early.
    static const Value model = zedo::base::json::parse(R"x({
        "sheet_order": ["期评成绩", "Data"],
        "sheets": {
            "期评成绩": {
                "merged_cells": ["A1:F1"],
                "header_footer": {"odd_footer": "&L&P", "even_footer": "&R&P"},
                "columns": [{"min": 1, "max": 3, "width": 12.0, "hidden": false}],
                "conditional_formatting": [{"sqref": "F3:F104", "rules": [{"type": "cellIs",
                    "operator": "lessThan", "formulas": ["60"], "differential_format": {"fill": {
                    "pattern_type": "solid", "background_color": {"rgb": "FFFFC7CE"}}}}]}],
                "cells": {
                    "A1": {"value": "姓名", "formula": null, "style": {"font": {"bold": true}}},
                    "B2": {"value": 85.5, "formula": null},
                    "C2": {"value": 92, "formula": null},
                    "D2": {"value": null, "formula": "SUM(B2:C2)"},
                    "E2": {"value": null, "formula": "VLOOKUP(A2,上机成绩!$A$2:$E$103,5,FALSE)"}
                }
            },
            "Data": {"cells": {}, "charts": [{"title": "销量"}]}
        }
    })x");
    return model;
}

// Only the validation step may refuse a rule. Preparing, evaluating and summarizing run outside
// the try block, so an exception from a rule that passed validation leaves the target and stops
// the fuzzer.
void score(const Value& rule)
{
    using namespace zedo::wps_spreadsheet_scoring;
    try {
        validate_rule(rule);
    } catch (const RuleConfigurationError&) {
        return;
    }
    // A fresh context for each rule keeps anything prepared for one list entry from reaching the
    // next.
    EvaluationContext context = create_evaluation_context();
    prepare_evaluation_rule(rule, context);
    const Value row = evaluate_validated_rule(workbook(), rule, &context);
    summarize_rows({row});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    zedo::base::json::ParseOptions options;
    options.max_depth = 64;
    options.max_number_length = 400;
    Value rules;
    try {
        rules = zedo::base::json::parse(text, options);
    } catch (const zedo::base::ValueError&) {
        return 0;
    }
    if (rules.is_list()) {
        // A refusal ends only that call of score, so later entries still run. An entry that is
        // itself a list is not unpacked: [[1], 2] gives two calls, the first with [1].
        for (const Value& rule : rules.items()) {
            score(rule);
        }
    } else {
        score(rules);
    }
    return 0;
}
