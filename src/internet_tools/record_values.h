#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/numbers.h"
#include "base/value.h"

namespace zedo::internet_tools {

/// The text form of a record field: null or absent is empty, numbers and truth values as the original scripts
/// print them, text as it is. Lists and maps are refused with ValueError.
std::string text_of(const base::Value* value);

/// The truth of a record field (empty texts, zero, empty lists and maps and null are false); `fallback` when the
/// field is absent.
bool truthy(const base::Value* value, bool fallback);

/// A field taken as an integer the way int() reads it: ints as they are, floats truncated toward zero, truth
/// values 1 and 0, texts parsed; an absent field counts 0. Anything else raises ValueError.
std::int64_t int_points(const base::Value* value);

/// A field taken as a decimal number the way Decimal(str(x)) reads it; an absent field counts 0.
base::Decimal decimal_points(const base::Value* value);

/// The exact sum of two finite decimals.
base::Decimal decimal_add(const base::Decimal& a, const base::Decimal& b);

/// The member `key` of a record; KeyError naming the key when it is absent or the record is not a map.
const base::Value& required_field(const base::Value& record, const char* key);

/// A copy of the list member `key` of stored state, an empty list when it is absent. Any other kind raises
/// ValueError "<what> field has the wrong type: <key>".
base::Value list_field(const base::Value& data, const char* key, std::string_view what);

/// The items of a list or tuple field; an empty list for an absent or null field. Other kinds raise ValueError.
const base::Value::Items& items_of(const base::Value* value);

/// The content root: `KARVO_ZEDO_CONTENT_ROOT` when set and not blank, else the program's own folder.
std::filesystem::path content_root();

/// Reads a UTF-8 JSON file (at most 64 MiB). Missing or unreadable files raise FileSystemError, text that is
/// not JSON base::DamagedContentError (a ValueError naming the file and the place).
base::Value read_json_file(const std::filesystem::path& path);

/// Stores a copy of `value` under options[section or "general"][key], making the section a map first.
void store_option(base::Value& options, const std::string& section, const std::string& key, const base::Value& value);

/// A path from UTF-8 text, and the UTF-8 text of a path (the same on every platform).
std::filesystem::path utf8_path(std::string_view text);
std::string path_text(const std::filesystem::path& path);

/// The three-digit work-folder name of an ordinal: "question_007".
std::string question_folder_name(std::int64_t ordinal);

} // namespace zedo::internet_tools
