#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "base/value.h"

// The release manifest of a downloadable subject content release, and the errors of the update path.
namespace zedo::services {

/// The common base of every error of a subject update. `type_name` is the stable class name that the update
/// result records ("NetworkError", "SubjectPackageError", ...); `code` is a machine code or empty text.
class SubjectUpdateFailure : public base::Error {
public:
    SubjectUpdateFailure(const std::string& message, std::string code = {})
        : base::Error(message), m_code(std::move(code)) {}
    virtual std::string_view type_name() const = 0;
    const std::string& code() const { return m_code; }

private:
    std::string m_code;
};

/// A manifest that fails validation; `code` is "invalid_manifest", "subject_mismatch", "version_regression" or
/// "client_too_old".
class SubjectUpdateContractError : public SubjectUpdateFailure {
public:
    using SubjectUpdateFailure::SubjectUpdateFailure;
    std::string_view type_name() const override { return "SubjectUpdateContractError"; }
};

/// One file of a release: canonical relative path, size and SHA-256.
struct SubjectUpdateFile {
    std::string path;
    std::int64_t bytes = 0;
    std::string sha256;
    bool operator==(const SubjectUpdateFile&) const = default;
};

/// A validated, immutable release manifest.
struct SubjectUpdateManifest {
    int schema_version = 1;
    std::string subject_code;
    std::int64_t version = 0;
    std::string published_at;
    std::string minimum_client_version;
    std::string archive_url;
    std::int64_t archive_bytes = 0;
    std::string archive_sha256;
    std::vector<SubjectUpdateFile> files;
    /// Entry name to file path, in the manifest's order.
    std::vector<std::pair<std::string, std::string>> entrypoints;
    std::string release_notes;

    /// The entry points as a map value (what the package validator receives).
    base::Value entrypoints_value() const;
};

/// True for two ASCII digits with a first digit 1 to 9.
bool is_subject_code(std::string_view code);

/// True for 64 lowercase hexadecimal digits.
bool is_sha256_hex(std::string_view text);

/// True for decimal numbers separated by dots ("1", "1.2.57").
bool is_dotted_version(std::string_view text);

/// Compares two dotted versions, the shorter padded with zero components: negative, zero or positive.
int compare_dotted_versions(std::string_view left, std::string_view right);

/// The archive path that a manifest of this subject and version must name.
std::string expected_archive_url(std::string_view subject_code, std::int64_t version);

/// Validates a manifest payload against the requested subject, the installed version and the client version.
/// Throws SubjectUpdateContractError.
SubjectUpdateManifest validate_subject_update_manifest(const base::Value& payload, std::string_view expected_code,
                                                       std::int64_t installed_version = 0,
                                                       std::string_view client_version = "0.0.0");

} // namespace zedo::services
