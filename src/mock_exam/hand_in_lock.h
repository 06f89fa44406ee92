#pragma once

#include <filesystem>
#include <functional>
#include <set>
#include <string>

// The lock that a running hand-in holds on its attempt: a file lock beside the attempt store that the
// operating system drops when the hand-in's process ends. A hand-in reservation whose lock is free was left
// by a process that no longer runs.
namespace zedo::mock_exam::detail {

/// Takes the hand-in lock of an attempt of the store at `database` and keeps it for this process until
/// `drop_hand_in_lock`. False when a holder has it, in this process or another. A lock that cannot be made
/// (an unwritable folder) does not stop the hand-in: true, and nothing is held.
bool take_hand_in_lock(const std::filesystem::path& database, const std::string& attempt_id);
/// Gives this process's hand-in lock of the attempt back (nothing when it holds none).
void drop_hand_in_lock(const std::filesystem::path& database, const std::string& attempt_id);

/// Ends the attempt's hand-in lock for good once the attempt has ended: removes the lock file while holding its
/// lock, then gives this process's lock back. An ended attempt is never claimed again, so no later hand-in can
/// hold a lock on the removed file while another makes a new one. A lock held elsewhere keeps its file (the
/// next start's sweep removes it); failures are ignored.
void end_hand_in_lock(const std::filesystem::path& database, const std::string& attempt_id);

/// Removes the lock files beside the store at `database` that belong to no attempt in `unfinished_ids` and whose
/// lock is free: those of ended attempts, and of attempts the store no longer holds. Failures are ignored.
void sweep_hand_in_locks(const std::filesystem::path& database, const std::set<std::string>& unfinished_ids);

/// Runs `action` while holding the attempt's hand-in lock when no one else holds it; false without running
/// it otherwise (also when the lock cannot be made, so that nothing is assumed about the holder).
bool with_free_hand_in_lock(const std::filesystem::path& database, const std::string& attempt_id,
                            const std::function<void()>& action);

} // namespace zedo::mock_exam::detail
