// The content-check lints of a subject's banks that hold whatever the question kind: no two questions of one
// bank ask the same thing, every sitting a question names has its date, and (subject 66) every program question
// is scored by running the student's program from a starter file the student receives.
#pragma once

#include <string>
#include <vector>

#include "base/value.h"

namespace zedo::cli {

/// The questions of each choice, operation and chapter bank of `resources` (as `validate_subject_package`
/// returns them) whose instruction (title, else prompt, with the question's picture) another question of the
/// same bank already has, one line each: "choice_questions #12 (5012) repeats #3 (5003)".
std::vector<std::string> repeated_instructions(const base::Value& resources);

/// The sittings of those questions that have no date to show, one line each: "choice_questions #1 (5001): 1".
std::vector<std::string> undated_sittings(const base::Value& resources);

/// The program questions of subject 66 (`resources`' operation banks) without a point that runs the program,
/// without their starter folder, or whose starter folder lacks a file the points read or run.
std::vector<std::string> python_program_faults(const base::Value& resources);

} // namespace zedo::cli
