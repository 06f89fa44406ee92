#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/value.h"

// The contract of WPS chapter records scored by an explicit, reviewed subset of a source question's rules: the
// `chapter_scoring` block is checked against its record, the kind's provider checks and scores the rules, and
// the provider's raw result becomes the chapter's result without any rescaling.
namespace zedo::subjects {

using base::Value;

inline constexpr const char* WORD_CHAPTER_RULES = "word_chapter_rules";
inline constexpr const char* SPREADSHEET_SOURCE_RULES = "spreadsheet_source_rules";

/// A scorer of one explicitly scored chapter record.
class ChapterRuleScorer {
public:
    virtual ~ChapterRuleScorer() = default;
    /// Scores the candidate's office file with the record's reviewed rules: the raw result (`rows`,
    /// `max_hundredths`, `earned_hundredths`, `max_units`, `earned_units`, `incomplete_count`) that
    /// `project_chapter_rule_result` turns into the chapter's result.
    virtual Value score(const std::filesystem::path& document_path, const Value& rules) = 0;
};

/// What a scoring kind provides: the validator that checks the record's rules against the source bank and
/// returns the reviewed source rules, and the factory of its scorer.
struct ChapterScoringProvider {
    std::function<Value(const Value& record, const std::optional<std::filesystem::path>& asset_root)> validate;
    std::function<std::unique_ptr<ChapterRuleScorer>(const Value& record,
                                                     const std::optional<std::filesystem::path>& asset_root)>
        create;
};

/// Makes a kind's provider available (the Word and spreadsheet chapter scorers register themselves; tests
/// register their own). A later registration of the same kind replaces the earlier one.
void register_chapter_scoring_provider(const std::string& kind, ChapterScoringProvider provider);

/// Exact hundredths of a rule's units (tenths of a point): 12 → 120, 12.5 → 125. Throws ValueError for
/// anything that is not an integer or float, or that does not keep exact hundredths (0.05).
std::int64_t chapter_units_to_hundredths(const Value& units);
/// Units of exact hundredths: a whole number when divisible by ten (120 → 12), else a fraction (125 → 12.5).
Value chapter_hundredths_to_units(std::int64_t hundredths);
/// A record's exact maximum: `score_hundredths`, else ten times the integer `score_tenths`. Throws ValueError
/// when it is not exact or not positive.
std::int64_t chapter_maximum_hundredths(const Value& record);
/// True for the nine chapter records that must carry an explicit scoring block, by id or by internal id.
bool requires_explicit_chapter_scoring(const Value& record);

/// The checks every operation shares: the block's schema, kind and section, source question, rule ids and the
/// rules' order and exact weights. The kind, or nothing for a record without the block that needs none.
std::optional<std::string> chapter_scoring_profile(const Value& record);

/// Checks the record's `chapter_scoring` block and, with the kind's provider, its rules against the source
/// bank under `asset_root`. The kind, or nothing for a record scored by the session's generic routes.
std::optional<std::string> validate_chapter_scoring(const Value& record,
                                                    const std::optional<std::filesystem::path>& asset_root = {});

/// A new scorer of the record's kind after validating it, or null for a record without explicit scoring.
std::unique_ptr<ChapterRuleScorer> create_chapter_scorer(const Value& record,
                                                         const std::optional<std::filesystem::path>& asset_root = {});

/// The chapter result of a provider's raw result: rows renamed after the chapter, every score checked, nothing
/// rescaled. Throws ValueError when the raw result does not honour the record's contract.
Value project_chapter_rule_result(const Value& record, const Value& raw_result);

} // namespace zedo::subjects
