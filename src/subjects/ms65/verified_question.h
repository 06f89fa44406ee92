#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/value.h"

// The strict rules of one reviewed Office choice question of subject 65 and the row it becomes.
namespace zedo::subjects::ms65_verified {

using base::Value;

/// The one message of every refused sidecar.
inline constexpr const char* INVALID = "invalid verified MS65 choices";

/// One sidecar file: its chapter (also the knowledge point), module, folder, row limit.
struct Sidecar {
    const char* chapter;
    const char* module;
    const char* folder; ///< relative to the content root, with a final slash
    std::size_t max_rows;
    bool spreadsheet; ///< the stricter single-line, four-option rules
};

/// Checks one sidecar question and builds its `VerifiedOfficeChoiceRecord`. Raises ValueError `INVALID`.
Value verified_choice_row(const Value& question, const Sidecar& sidecar);

/// The `VerifiedOfficeChoiceRecord` of a question that passed every check; `answers` are its letters scoring 1.
Value build_verified_row(const Value& question, const std::vector<std::string>& answers, const Sidecar& sidecar);

/// The image paths (question, analysis and option images) of a built row, each once.
std::vector<std::string> row_images(const Value& row);

} // namespace zedo::subjects::ms65_verified
