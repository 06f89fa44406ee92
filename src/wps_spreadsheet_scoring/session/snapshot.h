#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/value.h"

namespace zedo::wps_spreadsheet_scoring {

/// One declared file of a snapshot: its relative path with "/" separators, SHA-256 and size.
struct DeclaredFile {
    std::string path;
    std::string sha256;
    std::uintmax_t size = 0;

    bool operator==(const DeclaredFile&) const = default;
};

/// Checks a declaration (a non-empty list of maps with exactly `path`, `sha256` and `size`) and returns it
/// normalised, in declaration order. Messages begin with `description` ("{} snapshot files are required", ...).
std::vector<DeclaredFile> normalise_declaration(const base::Value& entries, const std::string& description);

/// Checks that `directory` holds exactly the declared files, spelled exactly, with their sizes and digests,
/// and no folder that no declared path needs. Returns the declaration sorted by path.
std::vector<DeclaredFile> validate_snapshot_directory(const std::filesystem::path& directory,
                                                      const base::Value& entries, const std::string& description);

/// True for exactly 64 lower-case hexadecimal digits.
bool is_sha256_hex(const std::string& text);

} // namespace zedo::wps_spreadsheet_scoring
