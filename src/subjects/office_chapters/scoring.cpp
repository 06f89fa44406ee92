/*
 * Decides whether a chapter record is scored by explicit rules, checks those rules and hands the
 * work to the provider of their kind. `create_chapter_scorer` runs `validate_chapter_scoring`,
 * which first lets `chapter_scoring_profile` check the record on its own and then has the provider
 * confirm the rules. Weights are compared as integer hundredths, so no rounding can hide a
 * difference. Providers live in one process-wide registry behind a mutex. A record that neither
 * has nor needs a scoring block yields an empty result, while a contradiction throws ValueError.
 */
#include "subjects/office_chapters/scoring.h"

#include <cmath>
#include <map>
#include <mutex>
#include <set>

#include "base/errors.h"
#include "base/numbers.h"
#include "base/record_text.h"
#include "base/text.h"
#include "subjects/chapter_score_rows.h"
#include "subjects/office_chapters/spreadsheet_provider.h"
#include "subjects/office_chapters/word_scoring.h"

namespace zedo::subjects {

namespace {

using base::ValueError;

// A function-local static is built on first use, so registration also works from another file's
// static initialiser, whatever the initialisation order.
std::mutex& registry_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, ChapterScoringProvider>& registry() {
    static std::map<std::string, ChapterScoringProvider> providers;
    return providers;
}

// The built-in providers join the registry on first use; one registered before that (a test's) is kept.
void install_builtin_providers() {
    // This writes to the map without locking, so the caller must already hold the registry mutex.
    // If building a provider throws, the flag stays unset and the next lookup tries again.
    static std::once_flag once;
    std::call_once(once, [] {
        registry().emplace(WORD_CHAPTER_RULES, word_chapter_scoring_provider());
        registry().emplace(SPREADSHEET_SOURCE_RULES, spreadsheet_chapter_scoring_provider());
    });
}

// Returns a copy, so the lock is released before any callback runs, and a later registration does
// not disturb a provider already in use.
ChapterScoringProvider provider_for(const std::string& kind) {
    const std::lock_guard lock(registry_mutex());
    install_builtin_providers();
    const auto found = registry().find(kind);
    // A provider without a validator counts as unavailable. A missing factory is tolerated here,
    // because validation alone does not need one.
    if (found == registry().end() || !found->second.validate) {
        throw ValueError("explicit chapter scoring provider is not available: " + kind);
    }
    return found->second;
}

// A new kind needs an entry here as well as a provider: `chapter_scoring_profile` refuses a kind
// for which this gives null.
const char* section_of_kind(const std::string& kind) {
    if (kind == WORD_CHAPTER_RULES) {
        return "wps_word";
    }
    return kind == SPREADSHEET_SOURCE_RULES ? "wps_spreadsheet" : nullptr;
}

bool is_plain_text(const Value* value) {
    return value != nullptr && value->is_text() && !value->as_text().empty() &&
           base::strip(value->as_text()) == value->as_text();
}

// Missing and non-integer values both give nothing, so callers can handle them with a single
// check.
std::optional<std::int64_t> int_value(const Value* value) {
    if (value == nullptr || !value->is_int()) {
        return std::nullopt;
    }
    return value->small_int();
}

}  // namespace

std::int64_t chapter_maximum_hundredths(const Value& record) {
    std::optional<std::int64_t> maximum;
    // If `score_hundredths` is present it decides alone; a malformed value throws and does not
    // fall back to the tenths. Otherwise 125 tenths become 1250 hundredths.
    if (const Value* exact = record.get("score_hundredths")) {
        maximum = int_value(exact);
    } else {
        const std::optional<std::int64_t> tenths = int_value(record.get("score_tenths"));
        if (!tenths) {
            throw ValueError("chapter score must be exact");
        }
        maximum = *tenths * 10;
    }
    if (!maximum || *maximum <= 0) {
        throw ValueError("chapter score must be positive exact hundredths");
    }
    return *maximum;
}

namespace {

void check_rule_ids(const Value* ids) {
    std::set<std::string> seen;
    bool ok = ids != nullptr && ids->is_list() && !ids->items().empty();
    // `ok` is tested first in the condition, which keeps a null or non-list `ids` from being read
    // and stops at the first bad entry. For A, B, A the third insertion reports a duplicate and
    // fails.
    for (std::size_t i = 0; ok && i < ids->items().size(); ++i) {
        const Value& id = ids->items()[i];
        ok = is_plain_text(&id) && seen.insert(id.as_text()).second;
    }
    if (!ok) {
        throw ValueError("explicit chapter rule ids must be unique and ordered");
    }
}

// `ids` must have passed `check_rule_ids`, since its entries are read as text without another
// check. Rules are matched by position, so the same ids in another order fail.
void check_rules(const Value& record, const Value& ids) {
    const Value* rules = record.get("scoring_rules");
    bool ok = rules != nullptr && rules->is_list() && rules->items().size() == ids.items().size();
    for (std::size_t i = 0; ok && i < ids.items().size(); ++i) {
        const Value& rule = rules->items()[i];
        const Value* id = rule.is_map() ? rule.get("id") : nullptr;
        ok = id != nullptr && id->is_text() && id->as_text() == ids.items()[i].as_text();
    }
    if (!ok) {
        throw ValueError("explicit chapter rules differ from their declared order");
    }
    std::int64_t total = 0;
    for (const auto& rule : rules->items()) {
        const Value* units = rule.get("score_units");
        const std::int64_t hundredths = units != nullptr ? chapter_units_to_hundredths(*units) : 0;
        // Missing units and a weight of zero are refused alike, so each rule contributes to the
        // score. Units of 12 and 12.5 give 120 + 125 = 245, which must equal the record's maximum
        // exactly.
        if (hundredths == 0) {
            throw ValueError("explicit chapter rule weights differ from the chapter score");
        }
        total += hundredths;
    }
    if (total != chapter_maximum_hundredths(record)) {
        throw ValueError("explicit chapter rule weights differ from the chapter score");
    }
}

} // namespace

std::optional<std::string> chapter_scoring_profile(const Value& record) {
    const Value* block = record.get("chapter_scoring");
    if (block == nullptr) {
        // A listed record that has lost its block must fail here; returning nothing would pass it
        // off as one that needs no explicit scoring.
        if (requires_explicit_chapter_scoring(record)) {
            throw ValueError("updated chapter requires its explicit reviewed scoring profile");
        }
        return std::nullopt;
    }
    const Value* schema = block->is_map() ? block->get("schema_version") : nullptr;
    // An absent or non-integer version becomes an empty optional, which differs from 1 and is
    // refused by the same comparison.
    if (int_value(schema) != std::optional<std::int64_t>(1)) {
        throw ValueError("unsupported explicit chapter scoring schema");
    }
    const std::string kind = text_member(*block, "kind");
    const char* section = section_of_kind(kind);
    if (section == nullptr || text_member(record, "section_code") != section) {
        throw ValueError("explicit chapter scoring kind does not match its section");
    }
    const Value* source = block->get("source_question_id");
    if (!is_plain_text(source) || text_member(record, "source_question_id") != source->as_text()) {
        throw ValueError("explicit chapter scoring source identity differs");
    }
    // The ids are checked first because this call rejects a missing list, which makes the
    // dereference on the next line valid.
    check_rule_ids(block->get("rule_ids"));
    check_rules(record, *block->get("rule_ids"));
    return kind;
}

void register_chapter_scoring_provider(const std::string& kind, ChapterScoringProvider provider) {
    const std::lock_guard lock(registry_mutex());
    registry()[kind] = std::move(provider);
}

std::int64_t chapter_units_to_hundredths(const Value& units) {
    if (!units.is_int() && !units.is_float()) {
        throw ValueError("chapter rule units must be a finite number");
    }
    // A float goes through its decimal text because binary floating point cannot hold a value such
    // as 12.1 exactly, and the exactness test below would reject the raw binary value.
    const std::string text = units.is_int() ? units.as_int().get_str() : base::float_repr(units.as_float());
    const std::optional<base::Decimal> decimal = base::parse_bounded_decimal(text);
    if (!decimal) {
        if (units.is_float() && !std::isfinite(units.as_float())) {
            throw ValueError("chapter rule units must preserve exact hundredths");
        }
        throw ValueError("invalid chapter rule units");
    }
    // Units are tenths of a point, so tenths of a unit are hundredths of a point: 12.5 becomes
    // 125. A value of 0.05 is half of one tenth and gives no exact result.
    const std::optional<base::Integer> hundredths = base::exact_tenths(decimal->to_rational());
    const std::optional<std::int64_t> small = hundredths ? Value(*hundredths).small_int() : std::nullopt;
    // Zero passes here and is refused by `check_rules`, where each weight must be positive.
    if (!small || *small < 0) {
        throw ValueError("chapter rule units must preserve exact hundredths");
    }
    return *small;
}

Value chapter_hundredths_to_units(std::int64_t hundredths) {
    if (hundredths % 10 == 0) {
        return Value(hundredths / 10);
    }
    return Value(static_cast<double>(hundredths) / 10.0);
}

bool requires_explicit_chapter_scoring(const Value& record) {
    static const std::set<std::string> ids = {"WPSWORD-CH232", "WPSWORD-CH233", "WPSWORD-CH234", "WPSWORD-CH235",
                                              "WPSWORD-CH236", "WPSSHEET-CH237", "WPSSHEET-CH238", "WPSSHEET-CH239",
                                              "WPSSHEET-CH240"};
    if (ids.count(text_member(record, "id")) != 0) {
        return true;
    }
    // The internal id is a second way to recognise a listed record whose `id` differs. It counts
    // only together with the section: 37523 matches in `wps_word` but not in `wps_spreadsheet`.
    const std::optional<std::int64_t> internal_id = int_value(record.get("internal_id"));
    if (!internal_id) {
        return false;
    }
    const std::string section = text_member(record, "section_code");
    return (section == "wps_word" && *internal_id >= 37523 && *internal_id <= 37527) ||
           (section == "wps_spreadsheet" && *internal_id >= 37519 && *internal_id <= 37522);
}

std::optional<std::string> validate_chapter_scoring(const Value& record,
                                                    const std::optional<std::filesystem::path>& asset_root) {
    const std::optional<std::string> kind = chapter_scoring_profile(record);
    if (!kind) {
        return std::nullopt;
    }
    const Value rules = provider_for(*kind).validate(record, asset_root);
    // The provider returns the rules it holds to be right, and the record must agree with the
    // whole list, not just ids and weights. The dereference is valid because the profile check has
    // already refused a record without `scoring_rules`.
    if (!base::loose_equal(rules, *record.get("scoring_rules"))) {
        throw ValueError("chapter rule provider changed the reviewed source rules");
    }
    return kind;
}

std::unique_ptr<ChapterRuleScorer> create_chapter_scorer(const Value& record,
                                                         const std::optional<std::filesystem::path>& asset_root) {
    // Validation runs for each new scorer, so a provider's factory is called only for a record
    // whose rules have just been confirmed.
    const std::optional<std::string> kind = validate_chapter_scoring(record, asset_root);
    if (!kind) {
        return nullptr;
    }
    const ChapterScoringProvider provider = provider_for(*kind);
    if (!provider.create) {
        throw ValueError("explicit chapter scoring provider is not available: " + *kind);
    }
    return provider.create(record, asset_root);
}

} // namespace zedo::subjects
