/*
 * Builds matching test data from JSON text: a bank of source questions and the chapter records
 * that point into it by rule id. A record starts as a profile chosen by its id, then gets copies
 * of the bank rules listed in that profile's `rule_ids`, and last a score total worked out from
 * those copies. Both sides must therefore spell rule ids alike, and the bank has to exist before a
 * record is made. The bank can also be written to disk for code that loads it from a folder.
 */
#pragma once

// A small whole-question Word source bank holding the rules that the five reviewed Word chapter records copy,
// and those records built from it with their reviewed scoring blocks.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/json.h"
#include "base/value.h"

namespace zedo::testing {

/// Reference rules `prefix`01.. with alternating page properties, each with one source condition.
inline std::string word_reference_rules(const char* prefix, int first, int last) {
    // Holds objects joined by commas with no enclosing brackets, so the bank can splice two ranges
    // into one array. An empty range gives an empty string, which would leave a stray comma there.
    std::string rules;
    for (int number = first; number <= last; ++number) {
        char id[32];
        std::snprintf(id, sizeof id, "%s%02d", prefix, number);
        // Even numbers ask for the orientation and odd ones for the texture, so rule 06 expects
        // "portrait" and rule 07 expects true.
        const bool orientation = number % 2 == 0;
        rules += std::string(rules.empty() ? "" : ", ") + R"({"id": ")" + id + R"(", "score_units": 5, "source_ordinal": )" +
                 std::to_string(number) + R"(, "reference_property": )" +
                 (orientation ? R"("page.orientation", "expected": "portrait")" : R"("page.paper2_texture", "expected": true)") +
                 R"(, "source_conditions": [{"requirement": "纸张)" + std::to_string(number) +
                 R"(", "standard_answer": "纵向", "knowledge_point": "页面设置", "logic": "单一"}]})";
    }
    return rules;
}

/// The source bank: Q014, Q018 and Q020 with the rules the chapters select plus one they leave out.
inline base::Value word_source_bank() {
    // The rules differ in shape: R03 of Q014 has just an id and a score, and some Q018 rules have
    // no source conditions. Q020 receives 8 + 13 = 21 generated rules worth 5 units each.
    return base::json::parse(std::string(R"({"questions": [
      {"id": "WPSWORD-Q014", "source_internal_id": 7232, "scoring_rules": [
        {"id": "Q014-S04-R03", "score_units": 3},
        {"id": "Q014-S04-R04", "score_units": 10, "source_ordinal": 4, "logic": "单一",
         "source_conditions": [{"requirement": "编号", "standard_answer": "一、", "knowledge_point": "自动编号样式"}]}]},
      {"id": "WPSWORD-Q018", "source_internal_id": 35083, "scoring_rules": [
        {"id": "Q018-S03-R01", "score_units": 2, "source_ordinal": 1,
         "source_conditions": [{"requirement": "样式", "standard_answer": "标题1", "knowledge_point": "段落样式"}]},
        {"id": "Q018-S03-R02", "score_units": 2.5, "source_ordinal": 2},
        {"id": "Q018-S03-R03", "score_units": 3, "source_ordinal": 3},
        {"id": "Q018-S04-R07", "score_units": 12.5, "source_ordinal": 7}]},
      {"id": "WPSWORD-Q020", "source_internal_id": 36759, "scoring_rules": [)") +
                             word_reference_rules("Q020-S04-R", 6, 13) + ", " + word_reference_rules("Q020-S06-R", 1, 13) +
                             "]}]}");
}

inline void write_word_source_bank(const std::filesystem::path& root, const base::Value& bank) {
    std::filesystem::create_directories(root);
    // The stream is a temporary, so the file is flushed and closed by the end of this statement
    // and can be read once the function returns. Binary mode keeps the bytes free of newline
    // translation.
    std::ofstream(root / "wps_word_bank.json", std::ios::binary) << base::json::dumps_canonical(bank);
}

// Gives quoted, comma-separated ids. The two-digit padding has to match `word_reference_rules`,
// because records find their rules by comparing id text.
inline std::string word_rule_ids(const char* prefix, int first, int last) {
    std::string ids;
    for (int number = first; number <= last; ++number) {
        char id[32];
        std::snprintf(id, sizeof id, "\"%s%02d\"", prefix, number);
        ids += std::string(ids.empty() ? "" : ", ") + id;
    }
    return ids;
}

/// The reviewed identity and `chapter_scoring` block of a record, as JSON text.
inline std::string word_chapter_profile(const std::string& id) {
    // Serves the two Q020 chapters, whose checks differ just in rule id; one range drives both
    // `rule_ids` and `checks`, so the two lists stay in step.
    const auto reference = [](const char* internal, const char* prefix, int first, int last) {
        std::string checks;
        for (int number = first; number <= last; ++number) {
            // A check for a prefix such as "Q020-S04-R" takes 53 characters plus the terminator. A
            // much longer prefix would be cut off by `snprintf` and leave broken JSON.
            char check[80];
            std::snprintf(check, sizeof check, R"({"rule_id": "%s%02d", "handler": "reference14"})", prefix, number);
            checks += std::string(checks.empty() ? "" : ", ") + check;
        }
        // The text starts at a member name and has no outer braces, as in the other profiles;
        // `word_chapter_record` puts it inside an object.
        return std::string(R"("internal_id": )") + internal + R"(, "source_question_id": "WPSWORD-Q020", "source_internal_id": 36759,
          "chapter_scoring": {"schema_version": 1, "kind": "word_chapter_rules", "source_question_id": "WPSWORD-Q020",
          "rule_ids": [)" + word_rule_ids(prefix, first, last) + R"(], "checks": [)" + checks + "]}";
    };
    if (id == "WPSWORD-CH232") {
        return R"("internal_id": 37525, "source_question_id": "WPSWORD-Q014", "source_internal_id": 7232,
          "chapter_scoring": {"schema_version": 1, "kind": "word_chapter_rules", "source_question_id": "WPSWORD-Q014",
          "rule_ids": ["Q014-S04-R04"], "checks": [{"rule_id": "Q014-S04-R04", "handler": "automatic_numbering",
            "paragraph_prefixes": ["本人在考前14天如实填写", "考试过程中"], "numbers": [1, 2],
            "num_format": "chineseCounting", "level_texts": ["%1、"], "first_line_chars": null}]})";
    }
    if (id == "WPSWORD-CH233") {
        // Two level texts are listed because the full stop may be the ASCII or the full-width
        // character.
        return R"("internal_id": 37526, "source_question_id": "WPSWORD-Q018", "source_internal_id": 35083,
          "chapter_scoring": {"schema_version": 1, "kind": "word_chapter_rules", "source_question_id": "WPSWORD-Q018",
          "rule_ids": ["Q018-S04-R07"], "checks": [{"rule_id": "Q018-S04-R07", "handler": "automatic_numbering",
            "paragraph_prefixes": ["嘎所又被称为声音大歌", "嘎嘛被称柔声大歌", "嘎想又称伦理大歌", "嘎吉又叫叙事大歌"],
            "numbers": [1, 2, 3, 4], "num_format": "decimal", "level_texts": ["%1.", "%1．"], "first_line_chars": 2}]})";
    }
    if (id == "WPSWORD-CH234") {
        // Shares source question Q018 with the previous chapter but selects different rules, so a
        // question id alone does not identify a chapter.
        return R"("internal_id": 37527, "source_question_id": "WPSWORD-Q018", "source_internal_id": 35083,
          "chapter_scoring": {"schema_version": 1, "kind": "word_chapter_rules", "source_question_id": "WPSWORD-Q018",
          "rule_ids": ["Q018-S03-R01", "Q018-S03-R02", "Q018-S03-R03"], "checks": [
            {"rule_id": "Q018-S03-R01", "handler": "heading_style", "title": "侗族大歌"},
            {"rule_id": "Q018-S03-R02", "handler": "heading_spacing", "title": "侗族大歌", "minimum_pt": 11.3, "maximum_pt": 11.4},
            {"rule_id": "Q018-S03-R03", "handler": "heading_alignment", "title": "侗族大歌", "expected": "center"}]})";
    }
    // An id that matches none of the tests above gets the Q020-S06 profile, so callers should pass
    // one of the five known ids.
    return id == "WPSWORD-CH235" ? reference("37523", "Q020-S04-R", 6, 13) : reference("37524", "Q020-S06-R", 1, 13);
}

/// A Word chapter record with its identity, block, the rules it selects from `bank` and their exact total.
inline base::Value word_chapter_record(const std::string& id, const base::Value& bank) {
    base::Value record = base::json::parse(R"({"id": ")" + id + R"(", "section_code": "wps_word", )" +
                                           word_chapter_profile(id) + "}");
    base::Value rules = base::Value::list();
    std::int64_t hundredths = 0;
    // The outer loop follows `rule_ids`, so the copied rules keep the order of the profile and not
    // that of the bank.
    for (const base::Value& rule_id : record.get("chapter_scoring")->get("rule_ids")->items()) {
        // Every question is searched, whatever the record's `source_question_id` says. Rule ids
        // must be unique across the bank, since a repeated id would be copied and counted twice,
        // while an id without a match adds nothing.
        for (const base::Value& question : bank.get("questions")->items()) {
            for (const base::Value& rule : question.get("scoring_rules")->items()) {
                if (rule.get("id")->as_text() == rule_id.as_text()) {
                    rules.append(rule);
                    const base::Value& units = *rule.get("score_units");
                    // One unit is ten hundredths. A fractional score is multiplied before the cast
                    // so that its half survives: 2.5 becomes 25, whereas casting first would give
                    // 20.
                    hundredths += units.is_int() ? units.as_int64() * 10 : static_cast<std::int64_t>(units.as_float() * 10);
                }
            }
        }
    }
    record.as_map().set("scoring_rules", std::move(rules));
    // For WPSWORD-CH234 the scores 2, 2.5 and 3 add up to 20 + 25 + 30 = 75.
    record.as_map().set("score_hundredths", hundredths);
    return record;
}

} // namespace zedo::testing
