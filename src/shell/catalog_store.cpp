/*
 * Locates, creates and loads the subject catalogue. load_catalog first makes sure that the primary
 * file exists, then load_catalog_from tries the synchronised copy and falls back to the primary.
 * Either way the raw document goes through complete, which normalises it, fills in mock-exam
 * blocks, projects the declared sources and attaches the two side banks. The primary path matters
 * even when the synchronised copy is used, because its folder anchors the sources and the banks.
 */
#include "shell/catalog_store.h"

#include <system_error>

#include "base/atomic_file.h"
#include "base/errors.h"
#include "base/file_read.h"
#include "base/paths.h"
#include "platform/environment.h"
#include "shell/source_files.h"
#include "shell/subject_sources.h"
#include "subjects/ai_bank/question_bank.h"
#include "subjects/json_file.h"
#include "subjects/wps_banks/question_bank.h"

namespace fs = std::filesystem;

namespace zedo::shell {

namespace {

// The error_code overload makes an inaccessible path count as no file instead of throwing.
bool is_file(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// Gives each subject without an object-valued mock-exam block the primary's block of the same code.
void fill_mock_exams(Value& catalog, const fs::path& primary_path) {
    Value primary;
    try {
        primary = normalize_catalog(subjects::read_json_document(base::content_file(primary_path)));
    } catch (const std::exception&) {
        return; // Without a readable primary there is nothing to fill from.
    }
    // Both sides are normalised, so codes are trimmed and unique and the search can stop at the
    // first match. When the primary itself is being loaded, it is compared with its own rows and
    // nothing is gained.
    for (auto& row : catalog.as_map()["subjects"].items()) {
        const Value* own = row.get("mock_exam");
        if (own != nullptr && own->is_map()) {
            continue;
        }
        for (const auto& source : primary.get("subjects")->items()) {
            const Value* block = source.get("mock_exam");
            if (source.get("code")->as_text() == row.get("code")->as_text() && block != nullptr) {
                row.as_map().set(Value("mock_exam"), *block);
                break;
            }
        }
    }
}

// The fallback path is returned without checking that it exists; a missing bank shows up later as
// the reader's failure text.
fs::path side_bank(const fs::path& primary_folder, const fs::path& resource_dir, const char* name) {
    const fs::path beside = primary_folder / base::utf8_path(name);
    return is_file(beside) ? beside : resource_dir / base::utf8_path(name);
}

// Normalises a raw catalogue and completes it: mock-exam blocks, declared sources, attached banks.
void complete(CatalogLoad& load, const Value& raw, const fs::path& primary, const fs::path& resource_dir) {
    // Normalisation must come first: the later steps expect its row shape, and it would drop banks
    // that were already attached.
    Value catalog = normalize_catalog(raw);
    fill_mock_exams(catalog, primary);
    catalog = hydrate_subject_sources(catalog, primary.parent_path());
    load.wps_bank_path = side_bank(primary.parent_path(), resource_dir, "wps_question_bank.json");
    load.ai_bank_path = side_bank(primary.parent_path(), resource_dir, "ai_question_bank.json");
    auto wps = subjects::read_wps_question_bank(load.wps_bank_path);
    auto ai = subjects::read_ai_question_bank(load.ai_bank_path);
    catalog.as_map().set(Value("wps_question_bank"), std::move(wps.bank));
    catalog.as_map().set(Value("ai_question_bank"), std::move(ai.bank));
    load.wps_bank_failure = std::move(wps.failure);
    load.ai_bank_failure = std::move(ai.failure);
    // Set last, so a step that throws leaves no half-completed catalogue in `load`.
    load.catalog = std::move(catalog);
}

} // namespace

CatalogLocation catalog_location_for(const std::optional<fs::path>& content_root, const fs::path& executable) {
    CatalogLocation location;
    if (content_root && !content_root->empty()) {
        location.app_dir = fs::absolute(*content_root).lexically_normal();
    } else {
        location.app_dir = executable;
    }
    // With both folders equal, the shipped path in ensure_catalog is the target itself, so a
    // missing catalogue is written from the defaults. The copy branch needs a location with a
    // separate resource folder.
    location.resource_dir = location.app_dir;
    return location;
}

const CatalogLocation& catalog_location() {
    static const CatalogLocation location = catalog_location_for(platform::content_root_setting(), platform::executable_folder());
    return location;
}

void save_catalog(const Value& catalog, const fs::path& path) {
    save_compatibility_catalog(path, catalog, normalize_catalog);
}

void ensure_catalog(const CatalogLocation& location) {
    const fs::path target = location.catalog_path();
    std::error_code error;
    // symlink_status does not follow links, so a dangling link counts as present and is not
    // replaced.
    if (fs::exists(fs::symlink_status(target, error))) {
        return;
    }
    const fs::path shipped = location.resource_dir / "subject_catalog.json";
    // The target was just found absent, so equivalent normally reports an error and returns false.
    // The lexical comparison is what recognises the same path then.
    if (is_file(shipped) && !fs::equivalent(shipped, target, error) &&
        shipped.lexically_normal() != target.lexically_normal()) {
        // The bytes are copied unchanged; normalisation happens on each load.
        base::atomic_write_bytes(target,
                                 base::read_file_limited(base::content_file(shipped), subjects::kMaxContentFileBytes));
        return;
    }
    save_catalog(default_catalog(), target);
}

CatalogLoad load_catalog_from(const fs::path& catalog_path, const fs::path& synced_path, const fs::path& resource_dir) {
    CatalogLoad load;
    std::error_code error;
    if (!synced_path.empty() && fs::exists(fs::symlink_status(synced_path, error))) {
        try {
            complete(load, subjects::read_json_document(base::content_file(synced_path)), catalog_path, resource_dir);
            // Reached only when complete did not throw, so the flag is never true together with a
            // failure text.
            load.used_synced = true;
            return load;
        } catch (const std::exception& error) {
            // A broken synchronised copy never fails the load: the primary is used instead.
            load.synced_failure = error.what();
        }
    }
    // Outside the try block, so an error in the primary reaches the caller. This second call
    // overwrites each field that a failed first attempt may have set, while synced_failure is
    // kept.
    complete(load, subjects::read_json_document(base::content_file(catalog_path)), catalog_path, resource_dir);
    return load;
}

Value load_catalog(const CatalogLocation& location) {
    ensure_catalog(location);
    // Only the catalogue is passed on; a caller that needs the failure texts has to use
    // load_catalog_from.
    return load_catalog_from(location.catalog_path(), location.synced_catalog_path(), location.resource_dir).catalog;
}

} // namespace zedo::shell
