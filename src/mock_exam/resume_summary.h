#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/value.h"

// The read-only data of a continue-exam dialog, made from a saved attempt.
namespace zedo::mock_exam {

using base::Value;

struct ResumeSummary {
    std::string attempt_id;
    std::string strategy;       ///< "random" or "custom"
    std::string strategy_label; ///< "随机选题", "指定选题", or "旧版…试卷" for a legacy paper with pending questions
    Value selections = Value::map();
    double created_at = 0;
    std::int64_t remaining_seconds = 0;
    bool expired = false;
    std::int64_t answered_count = 0;
    std::string stage;
    std::int64_t current_index = 0;
    std::int64_t operation_index = 0;
    std::string current_location;
    bool choice_locked = false;
    bool legacy_pending = false;
};

/// The summary of `attempt` (a stored attempt record) with its `answers` (question id to answer key) at `now`
/// (seconds; default the wall clock). Reads and changes nothing.
ResumeSummary build_resume_summary(const Value& attempt, const Value& answers,
                                   std::optional<double> now = std::nullopt);

} // namespace zedo::mock_exam
