/*
 * Decides whether a record is exactly one of the built-in profiles and whether the rules it
 * carries still match the source bank on disk. Control runs from the record's id to its profile,
 * from the profile to its source question, and from there to one source rule per check; each stage
 * throws ValueError on a mismatch. The rules found are then compared with the record's own, and
 * their summed units with its total. Only the parsed profile table is kept between calls, while
 * the bank file is read again each time.
 */
#include <algorithm>
#include <cstdio>
#include <map>

#include "base/errors.h"
#include "base/json.h"
#include "base/paths.h"
#include "subjects/json_file.h"
#include "subjects/office_chapters/bank.h"
#include "subjects/office_chapters/word_scoring.h"
#include "subjects/office_chapters/word_view.h"

namespace zedo::subjects {

namespace {

using base::ValueError;
namespace fs = std::filesystem;

// The reviewed identities: internal id, source question and its internal id, and one check per source rule
// in scoring order. The reference checks of the two Q020 records are numbered ranges, filled in below.
const char* const IDENTITIES = R"({
  "WPSWORD-CH232": {"internal_id": 37525, "source_question_id": "WPSWORD-Q014", "source_internal_id": 7232,
    "checks": [{"rule_id": "Q014-S04-R04", "handler": "automatic_numbering",
                "paragraph_prefixes": ["本人在考前14天如实填写", "考试过程中"], "numbers": [1, 2],
                "num_format": "chineseCounting", "level_texts": ["%1、"], "first_line_chars": null}]},
  "WPSWORD-CH233": {"internal_id": 37526, "source_question_id": "WPSWORD-Q018", "source_internal_id": 35083,
    "checks": [{"rule_id": "Q018-S04-R07", "handler": "automatic_numbering",
                "paragraph_prefixes": ["嘎所又被称为声音大歌", "嘎嘛被称柔声大歌", "嘎想又称伦理大歌", "嘎吉又叫叙事大歌"],
                "numbers": [1, 2, 3, 4], "num_format": "decimal", "level_texts": ["%1.", "%1．"],
                "first_line_chars": 2}]},
  "WPSWORD-CH234": {"internal_id": 37527, "source_question_id": "WPSWORD-Q018", "source_internal_id": 35083,
    "checks": [{"rule_id": "Q018-S03-R01", "handler": "heading_style", "title": "侗族大歌"},
               {"rule_id": "Q018-S03-R02", "handler": "heading_spacing", "title": "侗族大歌",
                "minimum_pt": 11.3, "maximum_pt": 11.4},
               {"rule_id": "Q018-S03-R03", "handler": "heading_alignment", "title": "侗族大歌", "expected": "center"}]},
  "WPSWORD-CH235": {"internal_id": 37523, "source_question_id": "WPSWORD-Q020", "source_internal_id": 36759,
    "reference_rules": ["Q020-S04-R", 6, 13]},
  "WPSWORD-CH236": {"internal_id": 37524, "source_question_id": "WPSWORD-Q020", "source_internal_id": 36759,
    "reference_rules": ["Q020-S06-R", 1, 13]}
})";

// Expands a [prefix, first, last] range into one check per number, both ends included and padded
// to two digits: ["Q020-S04-R", 6, 13] gives eight checks, from Q020-S04-R06 to Q020-S04-R13.
// Their order becomes the rule order that a record must repeat.
Value reference_checks(const Value& range) {
    Value checks = Value::list();
    const std::string prefix = range.items()[0].as_text();
    for (std::int64_t number = range.items()[1].as_int64(); number <= range.items()[2].as_int64(); ++number) {
        char id[16];
        std::snprintf(id, sizeof id, "%02lld", static_cast<long long>(number));
        base::Map check;
        check.set("rule_id", prefix + id);
        check.set("handler", "reference14");
        checks.append(Value(std::move(check)));
    }
    return checks;
}

// The table is parsed on the first call and kept for the life of the program. It is not changed
// afterwards, so the references that identity_of hands out stay valid.
const base::Map& identities() {
    static const base::Map table = [] {
        const Value parsed = base::json::parse(IDENTITIES);
        base::Map filled;
        for (const auto& entry : parsed.as_map()) {
            Value identity = entry.value;
            // A profile with a numbered range gets its "checks" here, so later code reads that one
            // member and need not know which form the profile was written in.
            if (const Value* range = entry.value.get("reference_rules")) {
                identity.as_map().set("checks", reference_checks(*range));
            }
            filled.set(entry.key, std::move(identity));
        }
        return filled;
    }();
    return table;
}

// A missing member (null pointer) or one of another type counts as unequal instead of throwing, so
// callers can pass the result of get() directly. The wanted value comes from the profile table and
// has to be an integer.
bool int_equals(const Value* value, const Value& wanted) {
    return value != nullptr && value->is_int() && value->as_int64() == wanted.as_int64();
}

bool text_equals(const Value* value, const Value& wanted) {
    return value != nullptr && value->is_text() && value->as_text() == wanted.as_text();
}

// Builds, from the profile alone, the chapter_scoring block that a record must carry. The ids
// stand in it twice, in rule_ids and inside checks, and both lists have to keep the same order.
Value expected_block(const Value& identity) {
    Value rule_ids = Value::list();
    for (const Value& check : identity.as_map().at("checks").items()) {
        rule_ids.append(check.as_map().at("rule_id"));
    }
    base::Map block;
    block.set("schema_version", 1);
    block.set("kind", WORD_CHAPTER_RULES);
    block.set("source_question_id", identity.as_map().at("source_question_id"));
    block.set("rule_ids", std::move(rule_ids));
    block.set("checks", identity.as_map().at("checks"));
    return Value(std::move(block));
}

// Finds the profile by the record's id and then requires the other identity members and the whole
// scoring block to agree. The reference returned points into the static table, not into the
// record, so it may outlive the record.
const Value& identity_of(const Value& record) {
    const Value* id = record.is_map() ? record.get("id") : nullptr;
    const Value* identity = id != nullptr && id->is_text() ? identities().find(id->as_text()) : nullptr;
    if (identity == nullptr) {
        throw ValueError("unreviewed Word chapter identity");
    }
    const Value* section = record.get("section_code");
    // The source question alone would not tell profiles apart: WPSWORD-CH233 and WPSWORD-CH234
    // share WPSWORD-Q018 and differ in internal_id and checks.
    if (section == nullptr || !section->is_text() || section->as_text() != "wps_word" ||
        !int_equals(record.get("internal_id"), identity->as_map().at("internal_id")) ||
        !text_equals(record.get("source_question_id"), identity->as_map().at("source_question_id")) ||
        !int_equals(record.get("source_internal_id"), identity->as_map().at("source_internal_id"))) {
        throw ValueError("Word chapter source identity differs");
    }
    const Value* block = record.get("chapter_scoring");
    // The block is compared as a whole, so an additional member, a changed limit or reordered
    // checks are refused just as a missing check is.
    if (block == nullptr || !word_chapter::canonical_equal(*block, expected_block(*identity))) {
        throw ValueError("Word chapter checks or rule order differ from the reviewed profile");
    }
    return *identity;
}

Value read_source_bank(const fs::path& root) {
    try {
        return read_json_document(base::content_path(root, "wps_word_bank.json"));
    } catch (const std::exception& error) {
        // Read and parse failures of any standard exception type leave here as ValueError, with
        // the original message kept after the prefix.
        throw ValueError(std::string("cannot validate Word source in selected asset root: ") + error.what());
    }
}

// A null pointer or a value that is not a list gives false, but an empty list gives true. An empty
// question list therefore passes here and fails in source_question, where the count stays 0.
bool all_maps(const Value* list) {
    if (list == nullptr || !list->is_list()) {
        return false;
    }
    return std::all_of(list->items().begin(), list->items().end(), [](const Value& item) { return item.is_map(); });
}

// The result refers into `bank`, so the caller must keep the bank alive while using it.
const Value& source_question(const Value& bank, const Value& identity) {
    const Value* questions = bank.is_map() ? bank.get("questions") : nullptr;
    if (!all_maps(questions)) {
        throw ValueError("actual Word source bank is malformed");
    }
    const Value* found = nullptr;
    std::size_t count = 0;
    for (const Value& question : questions->items()) {
        if (text_equals(question.get("id"), identity.as_map().at("source_question_id"))) {
            found = &question;
            ++count;
        }
    }
    // The count is tested first: with no match `found` is still null and must not be dereferenced.
    // Two questions with the same id are refused as well, rather than the first one being taken.
    if (count != 1 || !int_equals(found->get("source_internal_id"), identity.as_map().at("source_internal_id"))) {
        throw ValueError("actual Word source identity is missing or ambiguous");
    }
    return *found;
}

// Collects the source rules in the order of the profile's checks, not in that of the bank. Rule i
// of the result thus belongs to check i, a pairing on which WpsChapterWordScorer::score relies.
Value selected_rules_of(const Value& question, const Value& identity) {
    const Value* rules = question.get("scoring_rules");
    if (!all_maps(rules)) {
        throw ValueError("actual Word source rules are malformed");
    }
    Value selected = Value::list();
    for (const Value& check : identity.as_map().at("checks").items()) {
        const auto matches = [&](const Value& rule) { return text_equals(rule.get("id"), check.as_map().at("rule_id")); };
        const auto first = std::find_if(rules->items().begin(), rules->items().end(), matches);
        // Counting can start at the first match because nothing before it matches; a count of 2 or
        // more means a duplicated rule id.
        if (first == rules->items().end() || std::count_if(first, rules->items().end(), matches) != 1) {
            throw ValueError("actual Word source rule is missing or ambiguous");
        }
        selected.append(*first);
    }
    return selected;
}

} // namespace

namespace word_chapter {

// Only an absent optional leads to the module root; a path that is present but empty is still
// passed on as given.
fs::path content_root_of(const std::optional<fs::path>& asset_root) {
    return base::_resolved(asset_root ? *asset_root : chapter_module_root());
}

std::int64_t word_units_to_hundredths(const Value& units) {
    if (!units.is_int() && !units.is_float()) {
        throw ValueError("Word chapter units must be finite numbers");
    }
    std::int64_t hundredths = 0;
    try {
        hundredths = chapter_units_to_hundredths(units);
    } catch (const ValueError& error) {
        // The case is recognised by the exact message text, so a change to that text in the shared
        // conversion would send it down the other path, where the zero is reported as a maximum
        // that is not exact positive hundredths.
        if (std::string(error.what()) == "invalid chapter rule units") {
            throw ValueError("invalid Word chapter units");
        }
        hundredths = 0;
    }
    if (hundredths <= 0) {
        throw ValueError("Word chapter maximum must be exact positive hundredths");
    }
    return hundredths;
}

// The identity is settled before the bank is read, so a record with a foreign id fails without
// touching the disk. `bank` stays a named local because source_question returns a reference into
// it.
Value selected_source_rules(const Value& record, const fs::path& root) {
    const Value& identity = identity_of(record);
    const Value bank = read_source_bank(root);
    const Value selected = selected_rules_of(source_question(bank, identity), identity);
    const Value* own = record.get("scoring_rules");
    if (own == nullptr || !canonical_equal(*own, selected)) {
        throw ValueError("Word chapter rule deep values differ from the actual source");
    }
    std::int64_t total = 0;
    for (const Value& rule : selected.items()) {
        const Value* units = rule.get("score_units");
        // Missing units become an empty Value, which the conversion refuses, so such a rule throws
        // instead of adding nothing to the total.
        total += word_units_to_hundredths(units != nullptr ? *units : Value());
    }
    const Value* maximum = record.get("score_hundredths");
    // The sum is compared in integers: three rules of 20 hundredths need a record total of exactly
    // 60.
    if (maximum == nullptr || !maximum->is_int() || maximum->as_int64() != total) {
        throw ValueError("Word chapter group weights differ from exact total");
    }
    return selected;
}

} // namespace word_chapter

Value validate_word_chapter_scoring(const Value& record, const std::optional<fs::path>& asset_root) {
    return word_chapter::selected_source_rules(record, word_chapter::content_root_of(asset_root));
}

} // namespace zedo::subjects
