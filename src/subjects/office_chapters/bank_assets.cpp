// Asset paths under the chapter bank's root and the verification of a record's material files and answer patch.
#include <set>
#include <system_error>

#include "base/errors.h"
#include "base/hash.h"
#include "base/paths.h"
#include "base/record_text.h"
#include "base/text.h"
#include "subjects/json_file.h"
#include "subjects/office_chapters/bank.h"

namespace zedo::subjects {

namespace fs = std::filesystem;
using base::ValueError;

fs::path chapter_path_under(const fs::path& root, const std::string& relative, const std::string& kind) {
    const fs::path resolved_root = base::_resolved(fs::absolute(root));
    // Joined first and resolved afterwards, so the containment test sees the final location: under
    // /bank, "a/../../x" becomes /x and is refused. An absolute path replaces the root when joined
    // and meets the same test.
    const fs::path candidate = base::_resolved(resolved_root / base::utf8_path(relative));
    if (!base::_is_within(resolved_root, candidate)) {
        throw ValueError(kind + " path escaped the application root");
    }
    return candidate;
}

namespace chapter_bank_detail {

namespace {

// Hashes a file on first request and then answers from the map. The returned reference survives
// later insertions, because std::map does not move its nodes.
const std::string& digest_of(const fs::path& file, std::map<fs::path, std::string>& digests) {
    auto found = digests.find(file);
    if (found == digests.end()) {
        found = digests.emplace(file, base::sha256_file_hex(file)).first;
    }
    return found->second;
}

// Uses the error_code overload, so an unreadable file gives an empty result instead of a
// filesystem exception.
std::optional<std::uintmax_t> size_of(const fs::path& file) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    return error ? std::nullopt : std::optional<std::uintmax_t>(size);
}

bool declared_size_matches(const Value& entry, const fs::path& file) {
    const Value* size = entry.get("size");
    const std::optional<std::int64_t> declared = size != nullptr && size->is_int() ? size->small_int() : std::nullopt;
    const std::optional<std::uintmax_t> actual = size_of(file);
    // The sign is tested before the cast, since -1 would become the largest unsigned value. A size
    // that is missing or not an integer never matches.
    return declared && actual && *declared >= 0 && static_cast<std::uintmax_t>(*declared) == *actual;
}

// Expects materials_dir to be present, so the record's shape has to be checked beforehand.
void check_materials(const Value& record, const fs::path& asset_root, std::map<fs::path, std::string>& digests) {
    const std::string materials_text = chapter_relative_path(*record.get("materials_dir"));
    const fs::path materials = chapter_path_under(asset_root, materials_text, "materials");
    if (!fs::is_directory(materials)) {
        throw ValueError("chapter materials directory is missing: " + materials_text);
    }
    const Value* files = record.get("material_files");
    if (files == nullptr || !files->is_list() || files->items().empty()) {
        throw ValueError("chapter material_files must be a non-empty list");
    }
    std::set<std::string> aliases;
    for (const auto& entry : files->items()) {
        const std::string path = chapter_relative_path(entry.is_map() && entry.get("path") ? *entry.get("path") : Value());
        // Paths are compared without regard to case: "Data/A.docx" and "data/a.docx" would be one
        // file on a case-insensitive file system.
        if (!aliases.insert(base::casefold(path)).second) {
            throw ValueError("chapter materials contain duplicate path aliases");
        }
        // Each file is confined to the record's own materials folder, which is narrower than the
        // asset root.
        const fs::path file = chapter_path_under(materials, path, "material file");
        if (!fs::is_regular_file(file)) {
            throw ValueError("chapter material file is missing: " + path);
        }
        // The size is compared before the digest, so a file of the wrong length is refused without
        // being hashed.
        if (!declared_size_matches(entry, file)) {
            throw ValueError("chapter material size mismatch: " + path);
        }
        const std::string declared = text_member(entry, "sha256");
        if (declared.size() != 64) {
            throw ValueError("chapter material digest must be SHA-256");
        }
        // Lower-casing the declared digest lets the bank write its hex digits in either case.
        if (base::to_lower(declared) != digest_of(file, digests)) {
            throw ValueError("chapter material digest mismatch: " + path);
        }
    }
    const std::string tree = base::to_lower(text_member(record, "material_sha256"));
    // This digest is computed from the list of entries, not from the disk. It comes after the
    // loop, when each entry has already been matched to its file. The length test refuses a record
    // that declares no digest.
    if (tree.size() != 64 || tree != chapter_files_digest(*files)) {
        throw ValueError("chapter material tree digest mismatch");
    }
    // Folded in the same way as the aliases, otherwise a difference in case would make the lookup
    // miss.
    const std::string candidate = base::casefold(text_member(record, "candidate_file"));
    if (aliases.count(candidate) == 0) {
        throw ValueError("chapter candidate file is missing from materials");
    }
}

// Both replacement lists of the manifest go through here. A manifest without one of them has no
// payloads of that sort, so the call returns at once.
void check_payloads(const Value* entries, const fs::path& patch, std::map<fs::path, std::string>& digests) {
    if (entries == nullptr || !entries->is_sequence()) {
        return;
    }
    for (const auto& entry : entries->items()) {
        const Value* payload = entry.is_map() ? entry.get("payload") : nullptr;
        // Payload paths are relative to the patch folder and may not leave it. An entry that is
        // not a map is passed on as an empty path value.
        const fs::path file = chapter_path_under(patch, chapter_relative_path(payload ? *payload : Value()),
                                                 "answer patch payload");
        if (!fs::is_regular_file(file)) {
            throw ValueError("chapter answer patch payload is missing");
        }
        if (!declared_size_matches(entry, file)) {
            throw ValueError("chapter answer patch payload size mismatch");
        }
        if (base::to_lower(text_member(entry, "sha256")) != digest_of(file, digests)) {
            throw ValueError("chapter answer patch payload digest mismatch");
        }
    }
}

void check_answer_patch(const Value& record, const fs::path& asset_root, std::map<fs::path, std::string>& digests) {
    const fs::path patch =
        chapter_path_under(asset_root, chapter_relative_path(*record.get("answer_patch_dir")), "answer patch");
    if (!fs::is_regular_file(patch / "manifest.json")) {
        throw ValueError("chapter answer patch manifest is missing");
    }
    const Value manifest = read_json_document(patch / "manifest.json");
    const Value* schema = manifest.get("schema_version");
    if (schema == nullptr || !schema->is_int() || schema->small_int() != std::optional<std::int64_t>(1)) {
        throw ValueError("unsupported chapter answer patch schema");
    }
    // Compared as exact text, case included, unlike the lookup among the materials.
    if (text_member(manifest, "candidate_file") != text_member(record, "candidate_file")) {
        throw ValueError("chapter answer patch candidate does not match");
    }
    const std::string answer = base::to_lower(text_member(record, "answer_sha256"));
    // Compares two declared digests with each other; the answer tree itself is not rebuilt here.
    // Only the record's value is lower-cased, so the manifest has to store its own in lower case.
    if (answer.size() != 64 || answer != text_member(manifest, "target_tree_sha256")) {
        throw ValueError("chapter answer tree digest mismatch");
    }
    check_payloads(manifest.get("replace"), patch, digests);
    check_payloads(manifest.get("file_replace"), patch, digests);
}

} // namespace

// Call it after check_record_shape, because the folder members are dereferenced directly. Passing
// the same digests map for each record is what saves repeated hashing.
void check_record_assets(const Value& record, const fs::path& asset_root, std::map<fs::path, std::string>& digests) {
    check_materials(record, asset_root, digests);
    check_answer_patch(record, asset_root, digests);
}

} // namespace chapter_bank_detail

} // namespace zedo::subjects
