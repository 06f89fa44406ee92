#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "base/value.h"

// The checks of the MS Word bank that concern snapshots: declared file groups and the captured reference data.
namespace zedo::subjects::ms_word_checks {

/// Where declared files are looked up, and whether their digests are compared.
struct FileChecks {
    std::optional<std::filesystem::path> root; ///< absent: only the declarations are checked
    bool verify_hashes = true;
};

/// The identity under which two bank paths name the same file: the "/" form, lower-cased.
std::string path_identity(const std::string& path);

/// A bank path (see wps_word_scoring::bank_relative_path) in its "/" form; raises ValueError like it.
std::string bank_path_text(const base::Value* value);

/// Whether a record's ordinal equals `expected` by value (1, 1.0 and true all equal 1).
bool is_ordinal(const base::Value* value, std::size_t expected);

/// Checks one question record at position `ordinal` (from 1); raises ValueError at the first fault.
void check_record(const base::Value& record, std::int64_t ordinal, const FileChecks& files);

/// Checks the folder `dir_key` and file list `files_key` of `owner` (a question or a practice step) and, with
/// a root, every declared file on disk. Returns the identities of the listed paths.
std::set<std::string> check_resource_group(const base::Value& owner, const std::string& owner_id,
                                           const char* dir_key, const char* files_key, const FileChecks& files);

/// Checks the captured correct rules, rule units, totals and candidate answers of one snapshot owner against
/// the question's rules (their maxima by source ordinal).
void check_reference_data(const base::Value& owner, const std::string& owner_id,
                          const std::map<std::int64_t, std::int64_t>& rule_maxima);

} // namespace zedo::subjects::ms_word_checks
