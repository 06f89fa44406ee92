#pragma once

// The trusted snapshot registry: what the bank file on disk declares for every question's snapshots, read
// afresh for each lookup so that a record changed in memory can never vouch for itself.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/value.h"

namespace zedo::wps_presentation_scoring {

/// A declared snapshot: relative path ("/" separators) to (size, lower-case hexadecimal SHA-256).
using RegistrySnapshot = std::map<std::string, std::pair<std::uintmax_t, std::string>>;

struct RegistryStep {
    std::string id;
    RegistrySnapshot materials;
    RegistrySnapshot answers;
};

/// What the bank file declares for one question.
struct RegistryEntry {
    std::string question_id;
    std::string candidate_name;
    std::vector<RegistryStep> steps;
    RegistrySnapshot full_answer;
};

/// The entries of "wps_presentation_bank.json" under `asset_root`, by question ordinal. A bank that cannot be
/// read, or any question in it that deviates from the expected shape, gives an empty registry.
std::map<int, RegistryEntry> trusted_registry(const std::filesystem::path& asset_root);

/// A bare candidate name ending exactly in ".pptx"; nothing for any other value.
std::optional<std::string> registry_candidate_name(const base::Value* value);

/// A declared file list checked as the registry reads it: a non-empty list of maps with exactly `path`,
/// `size` and `sha256`, paths safe, relative and unique even ignoring letter case, the candidate among them.
/// Nothing for any violation.
std::optional<RegistrySnapshot> registry_snapshot(const base::Value* entries, const std::string& candidate_name);

} // namespace zedo::wps_presentation_scoring
