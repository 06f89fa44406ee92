#pragma once

#include <filesystem>
#include <optional>

#include "base/value.h"

// The bank of the MS presentation operation questions (subject 15, level 1): 32 presentations edited or
// created in Microsoft PowerPoint, each worth 1500 units (hundredths of a point), with the exact prompt texts
// kept apart in assets/ms_presentation/exact_prompts.json.
namespace zedo::subjects {

/// The number of questions the bank holds.
inline constexpr int MS_PRESENTATION_QUESTION_COUNT = 32;

/// `ms_presentation_bank.json` in the default content root.
std::filesystem::path ms_presentation_bank_path();

/// Reads the bank (default ms_presentation_bank_path()), replaces the prompts from
/// `assets/ms_presentation/exact_prompts.json` beside it when that file exists, and validates the result
/// with the bank file's folder as asset root; returns the question records.
base::Value load_ms_presentation_bank(const std::optional<std::filesystem::path>& path = std::nullopt,
                                      bool verify_hashes = true);

/// Validates schema, subject, identities, units, steps, rules, the residual and every declared snapshot under
/// the asset root (default: the content root). `verify_hashes` false skips only the SHA-256 comparisons.
/// Returns the `questions` list; raises ValueError at the first fault.
base::Value validate_ms_presentation_bank(const base::Value& bank,
                                          const std::optional<std::filesystem::path>& asset_root = std::nullopt,
                                          bool verify_hashes = true);

} // namespace zedo::subjects
