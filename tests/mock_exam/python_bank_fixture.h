/*
 * Builds an in-memory question bank and matching configurations as plain Value trees, so paper
 * tests need no bank file. python_catalog assembles the whole tree from choice_record and
 * operation_record, and operation_record takes its scoring from scoring_for. The number of choice
 * records follows detail::CHOICE_QUOTAS, so the bank grows with the quotas instead of repeating
 * them. A test can then reach into one list with bank_items to spoil or remove records before it
 * hands the catalogue on. counts_config is independent of the bank and only describes how many
 * questions each section asks for.
 */
#pragma once

// A generated Python question bank: `extra` more usable choice records per knowledge point than the standard
// paper needs, basic, 10- and 15-point simple and comprehensive records with scoring configurations.

#include <string>

#include "base/text.h"
#include "base/value.h"
#include "mock_exam/python/paper_detail.h"

namespace zedo::mock_exam::testing {

using base::Value;

inline Value scoring_for(double points)
{
    // Two scoring points of half the score each, so they add up to the question's score: 15 points
    // give 7.5 and 7.5.
    return Value(base::Map{{"points", Value::list({Value(base::Map{{"score", points / 2}}),
                                                   Value(base::Map{{"score", points / 2}})})}});
}

inline Value choice_record(const std::string& id, const std::string& point)
{
    // The options are listed with B before A, so a test can tell whether they get put in letter
    // order.
    return Value(base::Map{{"internal_id", id},
                           {"knowledge_point", point},
                           {"title", "题目" + id},
                           {"options", Value(base::Map{{"B", "乙"}, {"A", "甲"}, {"C", "丙"}, {"D", "丁"}})},
                           {"correct_answers", Value::list({Value("B")})},
                           {"analysis", "解析"},
                           {"question_image", "assets/choice/" + id + ".png"},
                           {"score", 1}});
}

inline Value operation_record(const std::string& id, std::int64_t points)
{
    // The second image path is blank on purpose: a reader that keeps it ends up with two images
    // where only one has a name.
    return Value(base::Map{{"internal_id", id},
                           {"title", "操作" + id},
                           {"score", points},
                           {"scoring_config", scoring_for(static_cast<double>(points))},
                           {"image_paths", Value::list({Value("assets/op/" + id + ".png"), Value("  ")})}});
}

inline Value python_catalog(int extra = 1, int basic = 6, int simple_each = 2, int comprehensive = 2)
{
    Value choices = Value::list();
    // The number runs on across all quotas, so ids stay unique in the bank: a first quota of 2
    // with extra 1 takes c0 to c2, and the next quota starts at c3.
    int next = 0;
    for (const auto& quota : detail::CHOICE_QUOTAS) {
        for (int i = 0; i < quota.count + extra; ++i)
            choices.append(choice_record(base::concat("c", std::to_string(next++)), quota.knowledge_point));
    }
    Value basics = Value::list();
    for (int i = 0; i < basic; ++i)
        basics.append(operation_record(base::concat("b", std::to_string(i)), 5));
    Value simples = Value::list();
    // Each pass adds a pair, one record of 10 and one of 15 points, so the default of 2 gives four
    // simple records.
    for (int i = 0; i < simple_each; ++i) {
        simples.append(operation_record("s10_" + std::to_string(i), 10));
        simples.append(operation_record("s15_" + std::to_string(i), 15));
    }
    Value comprehensives = Value::list();
    for (int i = 0; i < comprehensive; ++i)
        comprehensives.append(operation_record(base::concat("z", std::to_string(i)), 20));
    return Value(base::Map{{"python_question_bank",
                            Value(base::Map{{"choice_questions", choices},
                                            {"basic_operation_questions", basics},
                                            {"simple_application_questions", simples},
                                            {"comprehensive_application_questions", comprehensives}})}});
}

/// The bank list `key` of a catalogue for changing.
inline Value::Items& bank_items(Value& catalog, const char* key)
{
    // The result refers into the catalogue itself, so changes show there and it must not outlive
    // it. The find results are dereferenced unchecked, so the key has to be one that
    // python_catalog wrote.
    return catalog.as_map().find("python_question_bank")->as_map().find(key)->items();
}

/// A configuration with the given section counts.
inline Value counts_config(std::int64_t choice, std::int64_t basic, std::int64_t simple, std::int64_t comprehensive)
{
    Value sections = Value::list();
    // Counts are matched to PYTHON_SECTIONS by position, so this order has to stay the order of
    // that table.
    const std::int64_t counts[] = {choice, basic, simple, comprehensive};
    for (std::size_t i = 0; i < 4; ++i)
        sections.append(Value(base::Map{{"code", detail::PYTHON_SECTIONS[i].code}, {"question_count", counts[i]}}));
    return Value(base::Map{{"sections", sections}, {"duration_minutes", 60}});
}

} // namespace zedo::mock_exam::testing
