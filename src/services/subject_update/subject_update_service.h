#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/value.h"
#include "services/subject_update/subject_update_client.h"
#include "services/subject_update/subject_update_store.h"

// The update transaction that runs before a content subject opens, with its fallback policy and its texts.
namespace zedo::services {

/// The outcome of bringing a subject's content up to date.
struct SubjectUpdateResult {
    std::string status;  ///< "updated", "current", "bundled" or "failed"
    std::string subject_code;
    std::int64_t version = 0;  ///< the installed release in use; 0 for shipped content and failures
    std::optional<std::filesystem::path> content_root;  ///< absent for "failed"
    std::string message;  ///< the text for the user
    std::string error;    ///< type name of the error behind a fallback, "UnknownSubject", or empty
    bool operator==(const SubjectUpdateResult&) const = default;
};

/// One progress report: phase "checking", "downloading", "installing", "ready" or "failed".
struct SubjectUpdateProgressEvent {
    std::string phase;
    std::int64_t downloaded = 0;
    std::int64_t total = 0;
    std::string message;
    bool operator==(const SubjectUpdateProgressEvent&) const = default;
};

/// Where a transaction reports; both parts optional. `cancelled` answers true once the run was abandoned.
struct SubjectUpdateProgressSink {
    std::function<void(const SubjectUpdateProgressEvent&)> report;
    std::function<bool()> cancelled;
};

/// Raised inside the transaction when the run was cancelled.
class SubjectUpdateCancelled : public SubjectUpdateFailure {
public:
    SubjectUpdateCancelled() : SubjectUpdateFailure("subject update cancelled") {}
    std::string_view type_name() const override { return "SubjectUpdateCancelled"; }
};

/// The release entry points: subject code to that subject's entry-point map (from the release map).
using SubjectReleaseEntrypoints = std::map<std::string, base::Value>;

/// The update transaction of one subject: newest release from the server, installed when newer, else the
/// installed version or the shipped content. Never raises for update failures.
class SubjectUpdateService {
public:
    /// `shipped_content_root` is made absolute. The validator and entry points come from the content registry
    /// (the shell), which this layer cannot reach itself.
    SubjectUpdateService(std::shared_ptr<const SubjectUpdateClient> client, std::shared_ptr<const SubjectUpdateStore> store,
                         std::filesystem::path shipped_content_root, SubjectPackageValidator validator,
                         SubjectReleaseEntrypoints entrypoints);

    /// Runs the transaction on the calling thread; always ends with exactly one "ready" or "failed" report.
    /// Without an installed release the shipped content is validated first: a content file in it that does not
    /// parse fails at once with base::DamagedContentError's message (error "DamagedContentError"), before any
    /// request, because no release is known to replace it and waiting on the network would only hide it. A content
    /// file that is a link fails the same way with base::ContentLinkError's message (error "ContentLinkError").
    SubjectUpdateResult update(const std::string& subject_code, const SubjectUpdateProgressSink& sink = {}) const;

private:
    struct Installed {
        std::optional<std::filesystem::path> folder;
        std::int64_t version = 0;
        // Without an installed release: whether the shipped content was validated, and what it failed with.
        bool shipped_checked = false;
        std::exception_ptr shipped_fault;
    };
    SubjectUpdateResult fallback(const std::string& code, const Installed& installed, const std::exception* error,
                                 const SubjectUpdateProgressSink& sink) const;
    SubjectUpdateResult shipped_fallback(const std::string& code, const Installed& installed,
                                         const std::exception* error, bool no_release,
                                         const SubjectUpdateProgressSink& sink) const;
    SubjectUpdateResult download_and_install(const std::string& code, const SubjectUpdateManifest& manifest,
                                             const Installed& installed, const SubjectUpdateProgressSink& sink) const;

    std::shared_ptr<const SubjectUpdateClient> m_client;
    std::shared_ptr<const SubjectUpdateStore> m_store;
    std::filesystem::path m_shipped;
    SubjectPackageValidator m_validator;
    SubjectReleaseEntrypoints m_entrypoints;
};

/// The type name recorded for an error: the update errors' own names, "OSError" for file-system and other
/// input/output failures, else "Exception".
std::string subject_error_type_name(const std::exception& error);

/// The first-download text for a failure without usable content.
std::string first_download_text(const std::exception* error, bool no_release);

} // namespace zedo::services
