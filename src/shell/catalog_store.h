#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/value.h"

namespace zedo::shell {

using base::Value;

/// Where the catalogue lives: the application folder, the content root shipped with the program, and the two
/// catalogue files in the application folder.
struct CatalogLocation {
    std::filesystem::path app_dir;      ///< `APP_DIR`
    std::filesystem::path resource_dir; ///< `RESOURCE_DIR`

    std::filesystem::path catalog_path() const { return app_dir / "subject_catalog.json"; }        ///< `CATALOG_PATH`
    std::filesystem::path synced_catalog_path() const { return app_dir / "subject_catalog.synced.json"; } ///< `SYNCED_CATALOG_PATH`
};

/// The location for a content-root setting (platform::content_root_setting; empty counts as unset) and the folder
/// of the executable. The setting is made absolute without resolving links. This build ships no resource
/// folder inside the program, so without the setting the resource folder is the application folder.
CatalogLocation catalog_location_for(const std::optional<std::filesystem::path>& content_root,
                                     const std::filesystem::path& executable_dir);

/// The location of this process, computed once from the environment.
const CatalogLocation& catalog_location();

/// The built-in raw catalogue (`DEFAULT_CATALOG`): four levels, the twenty subjects, the subject-66 home and
/// bank defaults and the network knowledge points. Parsed once; callers receive a copy.
Value default_catalog();

/// The fixed table of page templates that every normalised catalogue carries.
Value page_templates();

/// The normalised catalogue (`SubjectCatalog`) of a raw one, without the attached banks: levels, subject
/// rows, the subject-66 sections, the network bank and the page templates.
Value normalize_catalog(const Value& raw);

/// One subject row of the normalised catalogue: code, name and level trimmed, `featured` as a truth value,
/// `template` with its default for codes 14, 15, 18, 35 and 66, and a copy of an object-valued `mock_exam`.
Value normalize_subject_row(const Value& raw);

/// Creates `CATALOG_PATH` when it does not exist: from the shipped copy when that is another file, else from
/// the normalised default catalogue, written only if the file is still absent at that moment.
void ensure_catalog(const CatalogLocation& location);

/// Writes `catalog`, normalised, to `path` when that file does not exist yet.
void save_catalog(const Value& catalog, const std::filesystem::path& path);

/// What a catalogue load did: the catalogue with its attached banks, and why a part fell back.
struct CatalogLoad {
    Value catalog;
    bool used_synced = false;
    std::string synced_failure; ///< why the synchronised copy was abandoned; empty when not tried or used
    std::string wps_bank_failure; ///< why the attached WPS bank is empty; empty when it was read
    std::string ai_bank_failure;  ///< why the attached AI bank is empty; empty when it was read
    std::filesystem::path wps_bank_path;
    std::filesystem::path ai_bank_path;
};

/// Loads the catalogue from `catalog_path`, preferring `synced_path` (empty switches it off) while that copy
/// reads and normalises; fills missing mock-exam blocks from the primary, projects the declared subject
/// sources of the primary's folder and attaches the WPS and AI banks found beside the primary or in
/// `resource_dir`. A primary that cannot be read or parsed raises its error.
CatalogLoad load_catalog_from(const std::filesystem::path& catalog_path, const std::filesystem::path& synced_path,
                              const std::filesystem::path& resource_dir);

/// The start-up load: `ensure_catalog`, then `CATALOG_PATH` with `SYNCED_CATALOG_PATH` preferred.
Value load_catalog(const CatalogLocation& location = catalog_location());

} // namespace zedo::shell
