/*
 * Builds an Office exam configuration and small question banks in memory, so a paper can be drawn
 * without real bank files. office_config turns a subject's contracts into sections and adds up
 * their marks, while loaders wraps generated lists in callables, one per bank name. The lists come
 * from numbered, whose optional callback adds the fields a bank needs. A test may replace single
 * loaders before it draws.
 */
#pragma once

// Level 1 exam fixtures: a configuration that follows the subject's section contracts and generated banks for
// every adapter, as loaders or as the runtime banks of a configuration.

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "base/value.h"
#include "mock_exam/office/contracts.h"
#include "mock_exam/office/paper.h"

namespace zedo::mock_exam::testing {

using base::Value;

// The subject's configuration following its contracts, with `choice` questions in the choice section.
inline Value office_config(const std::string& subject, std::int64_t choice = 20)
{
    Value sections = Value::list();
    std::int64_t total = 0;
    for (const OfficeSectionContract& contract : office_contracts(subject)) {
        const bool is_choice = std::string(contract.code) == "choice";
        base::Map section{{"code", contract.code},      {"title", std::string(contract.code) + "题"},
                          {"question_count", is_choice ? choice : contract.default_count},
                          {"status", contract.status}, {"adapter", contract.adapter},
                          {"bank_adapter", contract.bank_adapter}};
        // Choice questions count one mark each, so the section is worth its question count: 20
        // questions add 20 to the total. The other sections carry fixed points whatever their
        // count.
        if (is_choice)
            section.set("score_each", 1);
        else
            section.set("section_score", contract.points);
        total += is_choice ? choice : contract.points;
        sections.append(Value(std::move(section)));
    }
    return Value(base::Map{{"subject_code", subject}, {"duration_minutes", 90}, {"total_score", total},
                           {"sections", sections}});
}

// Numbers run from 1, and a count of 0 gives an empty list. The callback runs after id and title
// are set, so it can overwrite them.
inline Value numbered(const char* prefix, int count, const std::function<void(base::Map&, int)>& fill = {})
{
    Value list = Value::list();
    for (int i = 1; i <= count; ++i) {
        base::Map record{{"id", std::string(prefix) + std::to_string(i)}, {"title", "题" + std::to_string(i)}};
        if (fill)
            fill(record, i);
        list.append(Value(std::move(record)));
    }
    return list;
}

inline std::string padded(const char* prefix, int number)
{
    char id[32];
    // Pads to three digits, so 7 after "WPSSHEET-Q" gives WPSSHEET-Q007. The output is cut to 31
    // characters, so prefixes must stay short.
    std::snprintf(id, sizeof id, "%s%03d", prefix, number);
    return id;
}

inline Value presentation_bank(int count)
{
    // The prefix is empty because the callback replaces the plain number with the padded id.
    return numbered("", count, [](base::Map& r, int i) {
        r.set("id", padded("WPSPRESENT-Q", i));
        r.set("score_units", 150);
        r.set("candidate_presentation", "演示" + std::to_string(i) + ".pptx");
    });
}

inline OfficeLoaders loaders(int choices = 45)
{
    OfficeLoaders result;
    // This bank is a map with the records under choice_questions; the other loaders return the
    // list itself.
    const Value choice_bank(base::Map{{"choice_questions", numbered("c", choices, [](base::Map& r, int) {
                                           r.set("options", Value(base::Map{{"A", "1"}, {"B", "2"}}));
                                       })}});
    result.banks["choice"] = [choice_bank] { return choice_bank; };
    result.banks["basic_operation"] = [] { return numbered("b", 4); };
    result.banks["web"] = [] { return numbered("w", 4); };
    result.banks["wps_word"] = [] { return numbered("d", 4); };
    result.banks["ms_word"] = [] { return numbered("m", 4); };
    result.banks["wps_spreadsheet"] = [] {
        return numbered("", 3, [](base::Map& r, int i) {
            r.set("id", padded("WPSSHEET-Q", i));
            r.set("score_units", 200);
            r.set("candidate_workbook", "成绩" + std::to_string(i) + ".xlsx");
        });
    };
    result.banks["wps_presentation_bank"] = [] { return presentation_bank(3); };
    // Holds 19 records against 3 in the drawable bank, so Q004 to Q019 can be found only through
    // this lookup. Ids outside that range give nullopt.
    const Value shipped = presentation_bank(19);
    result.shipped_presentation = [shipped](const std::string& id) -> std::optional<Value> {
        for (const Value& record : shipped.items()) {
            if (record.get("id")->as_text() == id)
                return record;
        }
        return std::nullopt;
    };
    return result;
}

} // namespace zedo::mock_exam::testing
