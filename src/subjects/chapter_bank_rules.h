#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/value.h"

// What the WPS and MS chapter banks share besides their cache: the form of their category tables, the module
// root they load from, the relative path rule of their content paths, the digest of a declared file list and the
// grouping of a section's records by category.
namespace zedo::subjects {

using base::Value;

/// One section's categories in order, each with its number of questions.
using ChapterCategoryTable = std::vector<std::pair<std::string, std::size_t>>;
/// Section code → its category table, in section order.
using ChapterSectionTables = std::vector<std::pair<std::string, ChapterCategoryTable>>;

/// `KARVO_ZEDO_CONTENT_ROOT` when set and not blank, else the application's folder.
std::filesystem::path chapter_module_root();

/// A content path that passes the relative path rule, normalised with "/" separators. Throws ValueError
/// "relative resource path is required" or "relative resource path cannot escape the application root".
std::string chapter_relative_path(const Value& path);

/// The folder digest of a declared file list: SHA-256 over each entry's `path` and lower-case `sha256`, sorted
/// by path, without separators.
std::string chapter_files_digest(const Value& files);

namespace chapter_bank_detail {

/// The text member `key` of a record as it stands, or "" when it is missing or not a text.
std::string text_of_member(const Value& map, const char* key);

/// The (category, size) groups of consecutive records of `section` in bank order. Each record's position in its
/// group (from 1) must satisfy `index_matches`, else ValueError `index_message`.
ChapterCategoryTable category_groups(const Value& records, const std::string& section,
                                     const std::function<bool(const Value& record, std::size_t position)>& index_matches,
                                     const char* index_message);

} // namespace chapter_bank_detail

} // namespace zedo::subjects
