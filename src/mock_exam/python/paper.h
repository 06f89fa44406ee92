#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/value.h"
#include "mock_exam/paper_random.h"

// The Level 2 Python paper: its configuration, the random and the set-number draws, and the frozen snapshot
// that the exam windows, the hand-in and the results work from. Nothing here writes storage or changes the
// catalogue.
namespace zedo::mock_exam {

using base::Value;

/// A draw or a set paper that cannot be made completely.
class PaperDrawError : public base::ValueError {
public:
    using ValueError::ValueError;
};

/// A configuration, snapshot or migration that is not acceptable.
class PythonPaperError : public base::ValueError {
public:
    using ValueError::ValueError;
};

/// The result of a draw: the ids of each section and their concatenation in exam order. Set papers also
/// carry the normalised configuration.
struct PythonPaperDraw {
    std::vector<std::string> choice_ids;
    std::vector<std::string> basic_ids;
    std::vector<std::string> simple_ids;
    std::vector<std::string> comprehensive_ids;
    std::vector<std::string> question_ids;
    std::optional<Value> config;
};

/// The points of a Python section of `count` questions.
std::int64_t python_section_points(const std::string& code, std::int64_t count);

/// A shallow copy of the configuration with the four sections, their points, the total and the length set
/// (2 minutes when KARVO_ZEDO_PYTHON_EXAM_TEST_MINUTES is "2"). Throws PythonPaperError.
Value python_exam_config(const Value& config = Value());

/// Draws a paper from the catalogue's `python_question_bank`: the standard paper by knowledge-point quotas,
/// or, for other counts, by the largest-remainder rule over the groups. Throws PaperDrawError.
PythonPaperDraw draw_mock_exam(const Value& catalog, const PaperRandom& random = {}, const Value& config = Value());

/// Set name to the number of complete sets the bank holds.
Value custom_set_counts(const Value& catalog, const Value& config = Value());

/// The paper of the given set numbers (set name to 1-based number; a missing name takes set 1).
PythonPaperDraw build_custom_paper(const Value& catalog, const Value& selections, const Value& config = Value());

/// The validated snapshot of the questions: schema 1 with the standard points without a configuration,
/// schema 2 with one. `asset_root` defaults to the application's content root. Throws PythonPaperError.
Value build_python_paper_snapshot(const Value& catalog, const std::vector<std::string>& question_ids,
                                  const std::string& strategy = "random", std::optional<double> created_at = {},
                                  const std::optional<std::filesystem::path>& asset_root = {},
                                  const Value& config = Value());

/// True for a valid snapshot; throws PythonPaperError otherwise. Needs no bank.
bool validate_python_paper_snapshot(const Value& paper);

/// The choice items of the choice window, in exam order.
Value build_python_choice_questions(const Value& paper);
/// The operation items of the operation window and the finalizer, in exam order.
Value build_python_operation_items(const Value& paper);

/// A copy of the attempt with a valid paper: a stored one validated, a missing one built as schema 1 from the
/// current catalogue. Writes nothing. Throws PythonPaperError.
Value migrate_python_attempt(const Value& attempt, const Value& catalog,
                             const std::optional<std::filesystem::path>& asset_root = {});

} // namespace zedo::mock_exam
