#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/value.h"
#include "mock_exam/exam_start.h"
#include "mock_exam/paper_random.h"

// The kinds of mock exam beside the shared core: the Office suite (subjects 14 and 15 in the Office shell), the
// Python exam (subject 66) and a paper of the subject catalogue. The shared start, entry screens, resumption and
// choice section ask this table for what a kind does its own way; each kind's family fills its row and the
// composition root registers the rows at start-up. What a kind has no row for is refused where it is needed.
namespace zedo::mock_exam {

using base::Value;

enum class ExamKind { office, python, catalogue };

/// What one kind does its own way; every member is optional.
struct ExamKindHooks {
    /// Binds a start of the kind (see `bind_exam_start`).
    std::function<ExamStartResult(Value& config, const ExamStartContext& context)> bind;
    /// Freezes the kind's paper into the configuration before the candidate starts (see `prepare_entry_paper`);
    /// throws base::ValueError with the message shown to the candidate.
    std::function<void(Value& config, const std::string& subject_code, const PaperRandom& random)> prepare_entry;
    /// Checks a stored paper before it is continued and adds the kind's own keys to the minimal configuration
    /// (see `resume_config`); throws base::ValueError.
    std::function<void(const Value& paper, std::string_view subject_code, base::Map& config)> check_resume;
    /// The choice section's items of a frozen paper (see `ChoiceSession`).
    std::function<Value(const Value& paper)> choice_items;
};

/// Registers a kind's row (an empty row removes it); a later registration replaces the earlier one.
void set_exam_kind(ExamKind kind, ExamKindHooks hooks);
/// A copy of the kind's row, empty when none is registered. Safe from any thread.
ExamKindHooks exam_kind_hooks(ExamKind kind);

} // namespace zedo::mock_exam
