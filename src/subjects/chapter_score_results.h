#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/value.h"

// The result model of office chapter practice: how an earned amount becomes the chapter's own score table.
namespace zedo::subjects {

using base::Value;

/// The message of the one failure of these steps: the score rows' maxima do not add up to the chapter's.
inline constexpr const char* CHAPTER_ALLOCATION_MISMATCH = "chapter score-row allocation does not match earned total";

/// The steps of the chapter session that turn a score into a `ChapterScoreResult` map, all on one chapter
/// record (`id`, `score_tenths`, optional `score_hundredths`, `score_rows`, `reference_score_snapshots`,
/// `topic`, `category`, `prompt`). Every result is a fresh map owned by the caller. Missing numbers count as 0
/// and missing texts as empty; the bank has checked the shapes.
class ChapterScoreResults {
public:
    explicit ChapterScoreResults(Value record);

    /// The chapter result for `earned` tenths (clamped to 0..`score_tenths`). A full answer at full score shows
    /// the captured `answer` snapshot when the record has one.
    Value result_from_earned(std::int64_t earned, bool full_answer) const;

    /// The chapter's score rows with `earned` tenths spread over them by largest remainders. Throws ValueError
    /// CHAPTER_ALLOCATION_MISMATCH when the rows' maxima cannot carry the amount.
    Value captured_score_rows(std::int64_t earned, bool full_answer) const;

    /// The captured reference result of kind `material` or `answer` as it was recorded, or nothing when the
    /// record has no snapshot object of that kind.
    std::optional<Value> reference_snapshot_result(std::string_view kind) const;

    /// The result of a trusted route: the snapshot of `kind` when there is one, else the result from `earned`
    /// marked as calibrated from a reference snapshot of that kind.
    Value trusted_result(std::int64_t earned, std::string_view kind) const;

    /// The source session's result (`earned_units`, `max_units`, `rows`) rescaled onto the chapter's maximum,
    /// with the delegate's own rows and totals kept as `raw_rows`, `raw_earned_units` and `raw_max_units`.
    Value project_delegate_result(const Value& delegate) const;

    const Value& record() const { return m_record; }

private:
    std::int64_t score_tenths() const;
    Value record_id() const;

    Value m_record;
};

} // namespace zedo::subjects
