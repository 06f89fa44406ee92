#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "base/value.h"

namespace zedo::shell {

using base::Value;

/// The declaration file of a content root, relative to it.
inline constexpr const char* CATALOG_SOURCES_PATH = "subjects/catalog_sources.json";

/// Reads a subject source file: UTF-8 with an optional byte-order mark, a repeated key refused ("duplicate key
/// in subject source JSON"), the top level an object ("subject source must be an object").
Value read_subject_source(const std::filesystem::path& path);

/// The declared catalogue path of each subject code, or nothing when the root has no declaration. Raises
/// ValueError for a declaration that breaks a rule (schema, entry shape, unsafe or aliasing paths).
std::optional<std::map<std::string, std::string>> read_source_declaration(const std::filesystem::path& root);

/// The selected raw catalogue of subject 65 or 66 from a content root (a fresh copy): its declared file when the
/// root declares sources, else the subject selected out of the shared `subject_catalog.json`. Fails closed: a
/// broken declaration never falls back to the shared catalogue.
Value load_subject_catalog(const std::filesystem::path& root, const std::string& subject_code);

/// A copy of a normalised catalogue into which the declared sources of `root` are projected (subject 66's home
/// and bank, subject 65's public bank, their rows and page template); an unchanged copy without declaration.
Value hydrate_subject_sources(const Value& catalog, const std::filesystem::path& root);

/// Writes the normalised form of `catalog` to `path`, which must not exist yet, as two-space indented JSON with
/// non-ASCII kept and a final line break, through the compare-and-swap writer.
void save_compatibility_catalog(const std::filesystem::path& path, const Value& catalog,
                                const std::function<Value(const Value&)>& normalizer);

} // namespace zedo::shell
