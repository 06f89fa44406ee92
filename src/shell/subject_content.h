#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/value.h"
#include "shell/subject_isolation.h"

// The subject content registry: which subjects have content, how one subject's resources are loaded from a
// content root, and how a downloaded subject package is validated before it may become current.
namespace zedo::shell {

using base::Value;

/// The exam codes that have content and receive updates.
inline constexpr std::array<std::string_view, 7> IMPLEMENTED_SUBJECT_CODES = {"14", "15", "18", "35",
                                                                              "65", "66", "67"};

/// True when the code is one of `IMPLEMENTED_SUBJECT_CODES`.
constexpr bool is_implemented_subject(std::string_view code) {
    for (const auto implemented : IMPLEMENTED_SUBJECT_CODES) {
        if (implemented == code) {
            return true;
        }
    }
    return false;
}

/// The content adapter of one exam code: its route family when it has content, "placeholder" otherwise.
struct SubjectContentAdapter {
    std::string_view subject_code;
    std::string_view name;
    bool implemented = false;
};

/// One adapter per code of `SUBJECT_PROFILES`, in the same order.
inline constexpr std::array<SubjectContentAdapter, SUBJECT_PROFILES.size()> SUBJECT_CONTENT_ADAPTERS = [] {
    std::array<SubjectContentAdapter, SUBJECT_PROFILES.size()> adapters{};
    for (std::size_t i = 0; i < SUBJECT_PROFILES.size(); ++i) {
        const bool implemented = is_implemented_subject(SUBJECT_PROFILES[i].code);
        adapters[i] = {SUBJECT_PROFILES[i].code, implemented ? SUBJECT_PROFILES[i].route_family : "placeholder",
                       implemented};
    }
    return adapters;
}();

/// The adapter of a trimmed code, or nothing for a code without one.
std::optional<SubjectContentAdapter> subject_content_adapter(std::string_view code);

/// The asset folders that belong to subject 66 alone (compared case-insensitively, the folder or below it).
inline constexpr std::array<std::string_view, 5> PYTHON66_OWNED_PREFIXES = {
    "assets/basic_operation", "assets/simple_application", "assets/comprehensive_application",
    "assets/scoring/python_2", "assets/cloud_python66"};

/// The release map's file name.
inline constexpr const char* RELEASE_MAP_NAME = "subject_release_map.json";

/// `RELEASE_MAP_PATH`: the release map of the installed program, in the folder named by
/// `KARVO_ZEDO_CONTENT_ROOT`, else in the program's own folder.
std::filesystem::path release_map_path();

/// Reads and validates a release map (`RELEASE_MAP_PATH` when no path is given) and returns it. Raises
/// ValueError with the release-map messages, and the file and JSON errors of the read.
Value load_subject_release_map(const std::optional<std::filesystem::path>& path = std::nullopt);

/// Validates the parsed content of a release map and returns it unchanged. Raises ValueError.
const Value& validate_subject_release_map(const Value& data);

/// The content root that ships with the program (`RESOURCE_DIR`), absolute.
std::filesystem::path bundled_subject_content_root();

/// Returns `relative` when subject `subject_code` may use it; a path of the subject-66 asset folders used by
/// any other subject raises ValueError "subject %s cannot use Python66-owned resource: %s".
std::string assert_subject_asset_ownership(std::string_view subject_code, const std::string& relative);

/// The path of a canonical relative content path below `root`. Raises ValueError when the path is not canonical
/// or, compared lexically and case-normalised, leaves the root ("subject content path escaped its root"), and
/// base::ContentLinkError when a component below the root is a link (base::content_path).
std::filesystem::path _root_path(const std::filesystem::path& root, const std::string& relative);

/// The resources of one subject from one content root (`SubjectResources`), loaded with the given release map;
/// `verify_assets` runs the bank audits, material checks and image digests of a package validation.
Value load_subject_resources(std::string_view subject_code, const std::filesystem::path& content_root,
                             const Value& release_map, bool verify_assets);

/// The placeholder resources of a code without content: the absolute root, empty catalogue and banks, and the
/// subject code.
Value placeholder_subject_resources(std::string_view subject_code, const std::filesystem::path& content_root);

/// The resources of one subject from one content root, without asset verification; always a fresh copy. The
/// shipped content of subjects other than 65 and 66 is parsed once per run. Raises ValueError
/// "unknown subject content code: %s" for a code without an adapter, and the loaders' errors.
Value load_subject_content(std::string_view subject_code, const std::filesystem::path& content_root);

/// The full check of an unpacked subject package against `RELEASE_MAP_PATH`: entrypoints equal to the release
/// map's, every required file present, every bank loaded and audited, every reference owned. Returns the
/// loaded resources. Raises ValueError.
Value validate_subject_package(std::string_view subject_code, const std::filesystem::path& content_root,
                               const Value& entrypoints);

/// `validate_subject_package` against an already validated release map.
Value validate_subject_package(std::string_view subject_code, const std::filesystem::path& content_root,
                               const Value& entrypoints, const Value& release_map);

} // namespace zedo::shell
