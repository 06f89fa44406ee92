// Validation of the subject release manifest, in a fixed order so that the first broken rule decides the code.

#include "services/subject_update/subject_update_contracts.h"

#include <set>

#include "base/paths.h"
#include "base/text.h"

namespace zedo::services {
namespace {

using base::Value;

// Turns the parsed JSON of a release manifest into a SubjectUpdateManifest, or throws a
// SubjectUpdateContractError with a code for the broken rule. validate_subject_update_manifest
// runs the check functions one after another; each reads its part of the payload and copies the
// accepted values into the shared manifest. Later checks build on earlier ones through that
// manifest and through the set of case-folded file paths. The small predicates for codes, digests
// and versions hold no state and can be used on their own.
[[noreturn]] void refuse(const std::string& message, const char* code = "invalid_manifest") {
    throw SubjectUpdateContractError(message, code);
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// An integer that is not a boolean and fits 64 bits; anything else is not a count or version.
std::optional<std::int64_t> integer_of(const Value* value) {
    if (value == nullptr || !value->is_int()) {
        return std::nullopt;
    }
    // A number outside 64 bits makes as_int64 throw; it becomes nothing here, so that the caller
    // refuses it with a message about its own field.
    try {
        return value->as_int64();
    } catch (const base::Error&) {
        return std::nullopt;
    }
}

const Value* member(const Value& object, std::string_view key) {
    return object.get(key);
}

// Missing and non-text values both become empty text, which check_archive then refuses through its
// ordinary comparison.
std::string text_of(const Value* value) {
    return value != nullptr && value->is_text() ? value->as_text() : std::string();
}

// Digits without leading zeros, so that components of any length compare as numbers.
std::string_view significant(std::string_view digits) {
    // A zero leaves an empty view, so "0", "000" and a missing component compare as equal.
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view() : digits.substr(first);
}

// Empty pieces are kept: "1..2" gives 1, an empty piece and 2, which is how is_dotted_version
// notices the double dot. The views point into `text`, which must outlive them.
std::vector<std::string_view> components(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) {
            return parts;
        }
        start = dot + 1;
    }
}

// The expected code and the installed version come from the caller, yet a bad one is refused with
// the same error type as a bad manifest. The accepted code and version are stored because
// check_archive builds its address from them.
void check_header(const Value& payload, std::string_view expected_code, std::int64_t installed,
                  SubjectUpdateManifest& manifest) {
    if (!is_subject_code(expected_code)) refuse("expected subject code is invalid");
    if (!payload.is_map()) refuse("manifest is not an object");
    if (integer_of(member(payload, "schema_version")) != 1) refuse("manifest schema_version must be 1");
    const Value* code = member(payload, "subject_code");
    if (code == nullptr || !code->is_text() || !is_subject_code(code->as_text())) refuse("subject_code is invalid");
    if (code->as_text() != expected_code) refuse("manifest is for another subject", "subject_mismatch");
    manifest.subject_code = code->as_text();
    const auto version = integer_of(member(payload, "version"));
    if (!version || *version < 1) refuse("version must be a positive integer");
    if (installed < 0) refuse("installed version must be a non-negative integer");
    // An equal version passes, so the installed release can be validated again; only a lower one
    // is a regression.
    if (*version < installed) refuse("manifest version is older than the installed one", "version_regression");
    manifest.version = *version;
}

void check_texts(const Value& payload, std::string_view client_version, SubjectUpdateManifest& manifest) {
    const Value* published = member(payload, "published_at");
    if (published == nullptr || !published->is_text() || base::strip(published->as_text()).empty()) {
        refuse("published_at must be non-blank text");
    }
    manifest.published_at = published->as_text();
    // Notes may be absent, but when present they must be text. The limit of 1000 counts code
    // points before the surrounding white space is stripped.
    if (const Value* notes = member(payload, "release_notes")) {
        if (!notes->is_text() || base::code_point_length(notes->as_text()) > 1000) refuse("release_notes is invalid");
        manifest.release_notes = base::strip(notes->as_text());
    }
    const Value* minimum = member(payload, "minimum_client_version");
    // Both versions are checked before they are compared, since compare_dotted_versions relies on
    // components made of digits.
    if (minimum == nullptr || !minimum->is_text() || !is_dotted_version(minimum->as_text()) ||
        !is_dotted_version(client_version)) {
        refuse("minimum_client_version or client version is invalid");
    }
    if (compare_dotted_versions(client_version, minimum->as_text()) < 0) {
        refuse("client is older than the release requires", "client_too_old");
    }
    manifest.minimum_client_version = minimum->as_text();
}

void check_archive(const Value& payload, SubjectUpdateManifest& manifest) {
    const std::string url = text_of(member(payload, "archive_url"));
    // Exactly one address is accepted, such as /app/updates/subjects/12/releases/7 for subject 12
    // and version 7, so the manifest cannot point the download elsewhere.
    if (url != expected_archive_url(manifest.subject_code, manifest.version)) refuse("archive_url is invalid");
    manifest.archive_url = url;
    const auto bytes = integer_of(member(payload, "archive_bytes"));
    if (!bytes || *bytes < 1) refuse("archive_bytes must be a positive integer");
    manifest.archive_bytes = *bytes;
    const Value* digest = member(payload, "archive_sha256");
    if (digest == nullptr || !digest->is_text() || !is_sha256_hex(digest->as_text())) refuse("archive_sha256 is invalid");
    manifest.archive_sha256 = digest->as_text();
}

void check_files(const Value& payload, SubjectUpdateManifest& manifest, std::set<std::string>& folded) {
    const Value* files = member(payload, "files");
    if (files == nullptr || !files->is_list() || files->items().empty()) refuse("files must be a non-empty list");
    for (const Value& entry : files->items()) {
        if (!entry.is_map()) refuse("file record is not an object");
        const std::string path = text_of(entry.get("path"));
        if (!base::is_canonical_relative_path(path)) refuse("file path is not canonical");
        // Paths that differ only in case count as the same file. check_entrypoints later looks its
        // targets up in this set.
        if (!folded.insert(base::casefold(path)).second) refuse("file path is listed twice");
        const auto bytes = integer_of(entry.get("bytes"));
        // An empty file is allowed, whereas the archive itself must have at least one byte.
        if (!bytes || *bytes < 0) refuse("file bytes must be a non-negative integer");
        const Value* digest = entry.get("sha256");
        if (digest == nullptr || !digest->is_text() || !is_sha256_hex(digest->as_text())) refuse("file sha256 is invalid");
        manifest.files.push_back({path, *bytes, digest->as_text()});
    }
}

void check_entrypoints(const Value& payload, SubjectUpdateManifest& manifest, const std::set<std::string>& folded) {
    const Value* entries = member(payload, "entrypoints");
    if (entries == nullptr || !entries->is_map() || entries->as_map().empty()) refuse("entrypoints must be a non-empty object");
    for (const auto& [name, target] : entries->as_map()) {
        if (!name.is_text() || name.as_text().empty()) refuse("entry point name is invalid");
        const std::string path = text_of(&target);
        // The lookup ignores case, so a target may be spelled differently from its file record;
        // the target's own spelling is what gets stored.
        if (!base::is_canonical_relative_path(path) || !folded.contains(base::casefold(path))) {
            refuse("entry point target is not a listed file");
        }
        manifest.entrypoints.emplace_back(name.as_text(), path);
    }
}

} // namespace

// Rebuilds the name-to-path map from the validated pairs, so it holds nothing that
// check_entrypoints did not accept.
Value SubjectUpdateManifest::entrypoints_value() const {
    base::Map map;
    for (const auto& [name, path] : entrypoints) {
        map.set(Value(name), Value(path));
    }
    return Value(std::move(map));
}

// "10" and "99" pass; "07", "7" and "100" do not.
bool is_subject_code(std::string_view code) {
    return code.size() == 2 && code[0] >= '1' && code[0] <= '9' && is_digit(code[1]);
}

// Upper-case hex digits are refused, because digests are compared as plain text elsewhere.
bool is_sha256_hex(std::string_view text) {
    return text.size() == 64 &&
           text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

bool is_dotted_version(std::string_view text) {
    for (const std::string_view part : components(text)) {
        if (part.empty() || part.find_first_not_of("0123456789") != std::string_view::npos) {
            return false;
        }
    }
    return true;
}

// Needs versions that passed is_dotted_version. "1.10" against "1.9" gives 1, because 10 has more
// significant digits than 9; "1.0" against "1" gives 0, because the missing component counts as
// zero.
int compare_dotted_versions(std::string_view left, std::string_view right) {
    const auto a = components(left);
    const auto b = components(right);
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::string_view x = i < a.size() ? significant(a[i]) : std::string_view();
        const std::string_view y = i < b.size() ? significant(b[i]) : std::string_view();
        if (x.size() != y.size()) {
            return x.size() < y.size() ? -1 : 1;
        }
        // With equal lengths and no leading zeros, text order is numeric order, so no conversion
        // is needed that could overflow.
        if (const int order = x.compare(y); order != 0) {
            return order < 0 ? -1 : 1;
        }
    }
    return 0;
}

std::string expected_archive_url(std::string_view subject_code, std::int64_t version) {
    return "/app/updates/subjects/" + std::string(subject_code) + "/releases/" + std::to_string(version);
}

SubjectUpdateManifest validate_subject_update_manifest(const Value& payload, std::string_view expected_code,
                                                       std::int64_t installed_version,
                                                       std::string_view client_version) {
    // The order matters beyond the error code: check_archive reads the code and version set by
    // check_header, and check_entrypoints needs the paths collected by check_files. A refusal
    // throws, so no half-filled manifest reaches the caller.
    SubjectUpdateManifest manifest;
    check_header(payload, expected_code, installed_version, manifest);
    check_texts(payload, client_version, manifest);
    check_archive(payload, manifest);
    std::set<std::string> folded;
    check_files(payload, manifest, folded);
    check_entrypoints(payload, manifest, folded);
    return manifest;
}

} // namespace zedo::services
