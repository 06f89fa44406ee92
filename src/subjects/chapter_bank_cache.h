#pragma once

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>

#include "base/value.h"

// The per-process cache of validated chapter banks and the section filter both chapter loaders share.
namespace zedo::subjects {

/// The records cached under the paths `key` (in order), loading them with `load` on the first request. A failed
/// load caches nothing.
base::Value cached_chapter_records(std::initializer_list<std::filesystem::path> key,
                                   const std::function<base::Value()>& load);

/// A new list of the records whose `section_code` is `section_code`.
base::Value records_of_section(const base::Value& records, const std::string& section_code);

} // namespace zedo::subjects
