// The subject update transaction: check, download, install, and the fallback to the installed version or the
// shipped content, each ending with one final report and one result.

#include "services/subject_update/subject_update_service.h"

#include "base/damaged_content.h"
#include "base/errors.h"
#include "base/paths.h"
#include "base/text.h"

namespace zedo::services {
namespace fs = std::filesystem;

namespace {

// Brings one subject to usable content in a fixed order: find the installed release, check the
// shipped content if there is none, ask for a manifest, then download and install. Failures after
// the manifest request go to fallback(), which keeps the installed folder or hands over to
// shipped_fallback(). The Installed record carries what the first steps learned, so later ones
// need not look again. Every path out of update() sends its closing report just before it returns
// the matching result.
constexpr const char* kUnsupported = "所选科目不支持自动更新";
constexpr const char* kChecking = "正在检查题库更新";
constexpr const char* kDownloading = "正在下载所选科目题库";
constexpr const char* kInstalling = "正在校验并启用新题库";
constexpr const char* kUpdatedTo = "所选科目题库已更新到版本 ";
constexpr const char* kLocalAvailable = "当前已是可用的本地版本";
constexpr const char* kUpToDate = "题库已是最新版本";
constexpr const char* kFailedUseLocal = "更新失败，已使用本地版本";
constexpr const char* kNoReleaseBundled = "当前暂无在线更新，已使用内置题库";
constexpr const char* kFailedBundled = "更新失败，已使用内置题库";

// Failures of the progress sink never disturb the transaction.
void report(const SubjectUpdateProgressSink& sink, const char* phase, std::int64_t done, std::int64_t total,
            const std::string& message) {
    // An empty report function is allowed; a throwing one must not turn a finished install into a
    // failure.
    if (!sink.report) return;
    try {
        sink.report({phase, done, total, message});
    } catch (...) {
    }
}

void check_cancelled(const SubjectUpdateProgressSink& sink) {
    // Without a cancelled function the run cannot be cancelled.
    if (sink.cancelled && sink.cancelled()) throw SubjectUpdateCancelled();
}

// Three separate types are tested because disk errors can come from the base layer, from
// std::filesystem or from a stream.
bool is_io_error(const std::exception& error) {
    return dynamic_cast<const base::FileSystemError*>(&error) != nullptr ||
           dynamic_cast<const fs::filesystem_error*>(&error) != nullptr ||
           dynamic_cast<const std::ios_base::failure*>(&error) != nullptr;
}

template <typename T>
bool is(const std::exception* error) {
    // dynamic_cast of a null pointer gives null, so the test is simply false when there is no
    // error.
    return dynamic_cast<const T*>(error) != nullptr;
}

} // namespace

std::string subject_error_type_name(const std::exception& error) {
    // Asked first, because these errors name themselves through type_name(); a
    // SubjectUpdateCancelled is therefore recorded under its own name.
    if (const auto* failure = dynamic_cast<const SubjectUpdateFailure*>(&error)) return std::string(failure->type_name());
    if (is_io_error(error)) return "OSError";
    if (dynamic_cast<const base::ValueError*>(&error) != nullptr) return "ValueError";
    return "Exception";
}

std::string first_download_text(const std::exception* error, bool no_release) {
    // Must come first: when no release exists there is usually no error object to judge by.
    if (no_release) return "该科目的资源暂未发布，请稍后重试。";
    if (is<AuthenticationError>(error)) return "首次下载该科目需要登录，请登录后重试。";
    // The null test has to stand before the dereference, since is_io_error takes a reference.
    if (is<NetworkError>(error) || (error != nullptr && is_io_error(*error))) return "该科目尚未下载，请联网后重试。";
    // client_too_old is picked out by its code before the group below, because a
    // SubjectUpdateContractError with that code would otherwise get the text about failed
    // verification.
    const auto* failure = dynamic_cast<const SubjectUpdateFailure*>(error);
    if (failure != nullptr && failure->code() == "client_too_old") return "请先更新题库软件，再下载该科目资源。";
    if (is<ArchiveIntegrityError>(error) || is<SubjectPackageError>(error) || is<ProtocolError>(error) ||
        is<ResponseTooLargeError>(error) || is<SubjectUpdateContractError>(error)) {
        return "科目资源校验失败，请重新下载或稍后重试。";
    }
    // Reached by a null error, a cancelled run and other errors that no case above names.
    return "当前没有可用的科目资源，请联网登录后重试。";
}

SubjectUpdateService::SubjectUpdateService(std::shared_ptr<const SubjectUpdateClient> client,
                                           std::shared_ptr<const SubjectUpdateStore> store, fs::path shipped_content_root,
                                           SubjectPackageValidator validator, SubjectReleaseEntrypoints entrypoints)
    : m_client(std::move(client)), m_store(std::move(store)), m_shipped(fs::absolute(shipped_content_root)),
      m_validator(std::move(validator)), m_entrypoints(std::move(entrypoints)) {
    // Entry points are not tested here; with an empty map each subject simply ends as
    // UnknownSubject.
    if (!m_client || !m_store || !m_validator) throw base::ValueError("subject update service needs its parts");
}

SubjectUpdateResult SubjectUpdateService::update(const std::string& raw_code, const SubjectUpdateProgressSink& sink) const {
    const std::string code = base::strip(raw_code);
    // Past this test the code is a known key, so the later m_entrypoints.at(code) calls cannot
    // throw.
    if (!m_entrypoints.contains(code)) {
        report(sink, "failed", 0, 0, kUnsupported);
        return {"failed", code, 0, std::nullopt, kUnsupported, "UnknownSubject"};
    }
    report(sink, "checking", 0, 0, kChecking);
    Installed installed;
    try {
        // The folder is versions/N; reading N from its name spares a second full validation pass.
        installed.folder = m_store->resolve_current(code);
        // A folder versions/12 gives version 12; no folder gives 0, which is also what the
        // manifest request then sends.
        installed.version = installed.folder ? std::stoll(base::path_utf8(installed.folder->filename())) : 0;
    } catch (const std::exception&) {
        // The folder may already be set when its name fails to parse as a number; clearing the
        // whole record keeps folder and version in step, and the run goes on as if nothing were
        // installed.
        installed = {};
    }
    if (!installed.folder) {
        // Set before the call, so a failed check also counts as made and is not repeated in
        // shipped_fallback().
        installed.shipped_checked = true;
        try {
            m_validator(code, m_shipped, m_entrypoints.at(code));
        } catch (const base::DamagedContentError& damaged) {
            report(sink, "failed", 0, 0, damaged.what());
            return {"failed", code, 0, std::nullopt, damaged.what(), "DamagedContentError"};
        } catch (const base::ContentLinkError& refused) {
            // Refused content is said at once too: no release will make the link a file.
            report(sink, "failed", 0, 0, refused.what());
            return {"failed", code, 0, std::nullopt, refused.what(), "ContentLinkError"};
        } catch (const std::exception&) {
            // Other faults do not end the run, since a downloaded release may still supply the
            // content. The exception is kept and counts only if the run comes back to the shipped
            // content.
            installed.shipped_fault = std::current_exception();
        }
    }
    std::optional<SubjectUpdateManifest> manifest;
    try {
        manifest = m_client->fetch_manifest(code, installed.version);
    } catch (const std::exception& error) {
        // The handler returns from inside the catch block because the fallback uses a pointer to
        // the caught exception, which lives only that long.
        return fallback(code, installed, &error, sink);
    }
    // No manifest without an exception means that no release is offered. This is not an error, so
    // the result for an installed subject has an empty error field.
    if (!manifest) {
        if (!installed.folder) return shipped_fallback(code, installed, nullptr, true, sink);
        report(sink, "ready", 0, 0, kLocalAvailable);
        return {"current", code, installed.version, installed.folder, kLocalAvailable, ""};
    }
    // The folder is tested too, because a version number alone does not prove that something is
    // installed.
    if (installed.folder && installed.version == manifest->version) {
        report(sink, "ready", 0, 0, kUpToDate);
        return {"current", code, installed.version, installed.folder, kUpToDate, ""};
    }
    return download_and_install(code, *manifest, installed, sink);
}

SubjectUpdateResult SubjectUpdateService::download_and_install(const std::string& code, const SubjectUpdateManifest& manifest,
                                                               const Installed& installed,
                                                               const SubjectUpdateProgressSink& sink) const {
    const std::int64_t total = manifest.archive_bytes;
    fs::path folder;
    try {
        const fs::path archive = m_store->download_path(code, manifest.version);
        report(sink, "downloading", 0, total, kDownloading);
        check_cancelled(sink);
        // Each progress call looks for cancellation before it reports, so a cancelled download
        // stops at the next call rather than at the end of the archive.
        m_client->download_archive(manifest, archive, [&](std::int64_t done, std::int64_t all) {
            check_cancelled(sink);
            report(sink, "downloading", done, all, kDownloading);
        });
        // Last point where cancelling has an effect; install() gets no sink and runs to its end
        // once started.
        check_cancelled(sink);
        report(sink, "installing", total, total, kInstalling);
        // The installed record still describes the state from before the install, and a throw here
        // makes fallback() answer with it.
        folder = m_store->install(manifest, archive);
    } catch (const std::exception& error) {
        return fallback(code, installed, &error, sink);
    }
    try {
        // The new release is already active at this point, so a failed cleanup is dropped instead
        // of being reported as a failed update.
        m_store->cleanup_subject(code);
    } catch (...) {
    }
    const std::string message = kUpdatedTo + std::to_string(manifest.version);
    report(sink, "ready", total, total, message);
    return {"updated", code, manifest.version, folder, message, ""};
}

// The error must not be null, as its name is read for the result; both callers pass an exception
// they have just caught. The status is "current" and not "failed", because the subject can still
// be opened.
SubjectUpdateResult SubjectUpdateService::fallback(const std::string& code, const Installed& installed,
                                                   const std::exception* error, const SubjectUpdateProgressSink& sink) const {
    if (!installed.folder) return shipped_fallback(code, installed, error, false, sink);
    report(sink, "ready", 0, 0, kFailedUseLocal);
    return {"current", code, installed.version, installed.folder, kFailedUseLocal, subject_error_type_name(*error)};
}

// Ends as "bundled" when the shipped content is valid and as "failed" when it is not. A null error
// goes together with no_release, which also selects the text for the user.
SubjectUpdateResult SubjectUpdateService::shipped_fallback(const std::string& code, const Installed& installed,
                                                           const std::exception* error, bool no_release,
                                                           const SubjectUpdateProgressSink& sink) const {
    const std::string error_name = error != nullptr ? subject_error_type_name(*error) : "";
    try {
        // The check made before the request stands; the content is validated here only when none was made.
        if (installed.shipped_fault) std::rethrow_exception(installed.shipped_fault);
        if (!installed.shipped_checked) m_validator(code, m_shipped, m_entrypoints.at(code));
    } catch (const std::exception& invalid) {
        const std::string text = first_download_text(error, no_release);
        report(sink, "failed", 0, 0, text);
        // The update error takes precedence over the content fault. With no release and shipped
        // content that failed with a base::FileSystemError, the result records "OSError".
        return {"failed", code, 0, std::nullopt, text, error != nullptr ? error_name : subject_error_type_name(invalid)};
    }
    const std::string text = no_release ? kNoReleaseBundled : kFailedBundled;
    report(sink, "ready", 0, 0, text);
    return {"bundled", code, 0, m_shipped, text, error_name};
}

} // namespace zedo::services
