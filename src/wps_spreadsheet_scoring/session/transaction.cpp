// The whole-folder transaction of a session: staging, the guarded swap through a rollback name, controlled
// removal of internal folders and the retry of removals that failed earlier.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <system_error>

#include "base/errors.h"
#include "base/ids.h"
#include "base/paths.h"
#include "base/text.h"
#include "platform/file_times.h"
#include "wps_spreadsheet_scoring/session/wps_spreadsheet_session.h"

namespace zedo::wps_spreadsheet_scoring {

namespace fs = std::filesystem;
using base::Value;
using base::ValueError;

namespace {

// Looks at the name itself, so a link whose target is gone still counts as existing. Errors go to
// the local code instead of being thrown.
bool exists_no_follow(const fs::path& path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

bool is_hex32(std::string_view text)
{
    return text.size() == 32 && std::all_of(text.begin(), text.end(),
                                            [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

} // namespace

// Calls discard_controlled_path directly because discard_or_defer may append to
// m_deferred_cleanup, which would invalidate this loop. The paths that fail again replace the list
// only after the loop has ended.
void WpsSpreadsheetSession::retry_deferred_cleanup()
{
    std::vector<fs::path> still_failing;
    for (const fs::path& path : m_deferred_cleanup) {
        try {
            discard_controlled_path(path);
        } catch (const std::exception&) {
            still_failing.push_back(path);
        }
    }
    m_deferred_cleanup = std::move(still_failing);
}

void WpsSpreadsheetSession::prepare_question_root()
{
    file_system().create_directories(m_question_root);
    reject_existing_reparse_components(m_question_root);
}

// Goes from the cheapest test to the widest: the path text first, then links along the path, then
// containment again, then the whole tree. The question root itself is refused as a target, since a
// swap would rename the entire root.
void WpsSpreadsheetSession::target_check() const
{
    const fs::path target = fs::absolute(m_candidate_folder);
    if (!base::_is_lexically_within(m_question_root, target) || target.lexically_normal() == m_question_root) {
        throw ValueError("target path escaped work root");
    }
    reject_existing_reparse_components(target);
    if (!base::_is_within(m_question_root, target)) {
        throw ValueError("target path escaped work root");
    }
    // A target that does not exist yet is valid, as before the first extraction.
    if (!exists_no_follow(target)) {
        return;
    }
    if (base::is_reparse_point(target)) {
        throw ValueError("filesystem reparse point is not allowed: " + base::path_utf8(target));
    }
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(target, error))) {
        throw ValueError("target must be an ordinary directory: " + base::path_utf8(target));
    }
    require_link_free_tree(target);
}

// Overlapping paths would let the copy descend into its own output, or let the swap rename the
// source away.
void WpsSpreadsheetSession::separation_check(const fs::path& source) const
{
    require_link_free_tree(source);
    target_check();
    if (base::_paths_overlap(source, m_candidate_folder)) {
        throw ValueError("source and target paths overlap");
    }
}

// An empty optional means that there is no candidate folder, which install_staged_tree must tell
// apart from a folder that exists.
std::optional<TreeSignature> WpsSpreadsheetSession::live_signature() const
{
    if (!exists_no_follow(m_candidate_folder)) {
        return std::nullopt;
    }
    target_check();
    return tree_signature(m_candidate_folder);
}

// Staying in the target's parent folder lets the swap use plain renames. For a target "T" and kind
// "rollback" the name is ".T.rollback." followed by the id; recover_crash_left_rollback parses
// this shape, so both must change together.
fs::path WpsSpreadsheetSession::fresh_sibling(const fs::path& target, const std::string& kind) const
{
    return target.parent_path() /
           base::utf8_path(base::concat(".", base::path_utf8(target.filename()), ".", kind, ".", base::uuid4_hex()));
}

// Every removal in this transaction passes through here. The path is normalised before the test,
// so ".." segments are resolved first, and the question root itself can't be removed.
void WpsSpreadsheetSession::discard_controlled_path(const fs::path& path) const
{
    const fs::path absolute = fs::absolute(path).lexically_normal();
    if (!base::_is_lexically_within(m_question_root, absolute) || absolute == m_question_root) {
        throw ValueError("target path escaped work root");
    }
    file_system().remove_tree(absolute);
}

void WpsSpreadsheetSession::discard_or_defer(const fs::path& path, int tries)
{
    for (int attempt = 0; attempt < tries; ++attempt) {
        try {
            discard_controlled_path(path);
            return;
        } catch (const std::exception&) {
            // A program may still hold a file open in the folder; the removal is retried later.
        }
    }
    // A path is queued once, however often its removal fails.
    if (std::find(m_deferred_cleanup.begin(), m_deferred_cleanup.end(), path) == m_deferred_cleanup.end()) {
        m_deferred_cleanup.push_back(path);
    }
}

// Expects a finished stage folder and the signature taken before staging began. The swap takes two
// renames, live to rollback and stage to live, so the candidate name is briefly free between them.
void WpsSpreadsheetSession::install_staged_tree(const fs::path& stage, const ReferenceState& reference_state,
                                                const std::optional<TreeSignature>& expected_live_signature)
{
    target_check();
    const std::optional<TreeSignature> current = live_signature();
    // Both absent counts as unchanged, one present and one absent as changed. The signatures are
    // dereferenced only when both exist, because equal has_value() results have been established
    // by then.
    const bool unchanged = current.has_value() == expected_live_signature.has_value() &&
                           (!current || same_by_identity(*current, *expected_live_signature));
    if (!unchanged) {
        throw ValueError("candidate tree changed during staging");
    }
    std::optional<fs::path> rollback;
    if (current) {
        rollback = fresh_sibling(m_candidate_folder, "rollback");
        // If this rename throws, nothing has moved yet, so it stays outside the try block that
        // restores the old tree.
        file_system().rename(m_candidate_folder, *rollback);
    }
    try {
        file_system().rename(stage, m_candidate_folder);
    } catch (const std::exception&) {
        if (rollback) {
            // Put the previous tree back; when that fails too, its error is the one that propagates and the
            // tree stays under its rollback name, where the next session start finds it.
            discard_controlled_path(m_candidate_folder);
            file_system().rename(*rollback, m_candidate_folder);
        }
        throw;
    }
    // Recorded only once the new tree is in place, so a failed swap keeps the state that describes
    // the old tree. The full answer flag is cleared for every swap; apply_full_score_answer sets
    // it again afterwards.
    m_reference_step_snapshot = reference_state;
    m_reference_full_answer_snapshot = false;
    if (rollback) {
        // The new tree is already live, so a rollback folder that can't be removed is deferred and
        // does not fail the swap.
        discard_or_defer(*rollback, 2);
    }
}

// With entries, both the copy and the source are held to the declaration; with a null pointer, the
// copy is only checked for links.
void WpsSpreadsheetSession::_replace_candidate_tree(const fs::path& source, const Value* entries,
                                                    const ReferenceState& reference_state)
{
    retry_deferred_cleanup();
    prepare_question_root();
    separation_check(source);
    // Taken before the copy starts, so that a change to the candidate folder during staging shows
    // up in install_staged_tree.
    const std::optional<TreeSignature> live = live_signature();
    const fs::path stage = fresh_sibling(m_candidate_folder, "staging");
    try {
        file_system().copy_tree(source, stage);
        if (entries != nullptr) {
            // The copy is what gets installed, so it is validated itself, even if the source
            // passed earlier.
            _require_candidate_in_entries(_validate_snapshot_directory(stage, *entries, "staged snapshot"),
                                          "staged snapshot");
        } else {
            require_link_free_tree(stage);
        }
        // Repeated because the source or target may have changed while the copy was running.
        separation_check(source);
        if (entries != nullptr) {
            _validate_snapshot_directory(source, *entries, "source");
        }
        target_check();
        install_staged_tree(stage, reference_state, live);
    } catch (...) {
        // The failure may have come before the copy created anything. A stage that can't be
        // removed now is queued for the next replacement, and the original exception is still the
        // one rethrown.
        if (exists_no_follow(stage)) {
            discard_or_defer(stage, 1);
        }
        throw;
    }
}

void WpsSpreadsheetSession::recover_crash_left_rollback()
{
    std::error_code error;
    // An existing candidate folder takes precedence over any rollback folder.
    if (exists_no_follow(m_candidate_folder) || !fs::is_directory(fs::symlink_status(m_question_root, error))) {
        return;
    }
    // A process that ended in the middle of a swap leaves the previous candidate folder under its rollback
    // name; the newest such folder is the student's latest tree and gets its name back.
    const std::string prefix = base::concat(".", base::path_utf8(m_candidate_folder.filename()), ".rollback.");
    std::optional<fs::path> newest;
    std::int64_t newest_time = 0;
    for (fs::directory_iterator it(m_question_root, error), end; !error && it != end; it.increment(error)) {
        const std::string name = base::path_utf8(it->path().filename());
        // The prefix test comes first, which keeps the substr offset within the name. Only real
        // folders with a 32-digit id qualify; links are not followed.
        if (!name.starts_with(prefix) || !is_hex32(std::string_view(name).substr(prefix.size())) ||
            !fs::is_directory(it->symlink_status())) {
            continue;
        }
        // Full precision, as two swaps within one second are told apart only below the second.
        const std::optional<std::int64_t> time = platform::modified_time_ns(it->path());
        // A folder whose time can't be read is passed over, and on equal times the first one found
        // stays.
        if (time && (!newest || *time > newest_time)) {
            newest = it->path();
            newest_time = *time;
        }
    }
    if (newest) {
        file_system().rename(*newest, m_candidate_folder);
    }
}

} // namespace zedo::wps_spreadsheet_scoring
