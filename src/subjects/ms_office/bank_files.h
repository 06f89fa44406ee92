#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "base/value.h"

// The checks of declared snapshot files shared by the MS spreadsheet and presentation banks. Each bank names
// its own messages; the checks and their order are the same.
namespace zedo::subjects::ms_office_files {

/// Where declared files are looked up (resolved), and whether their digests are compared.
struct FileChecks {
    std::filesystem::path root;
    bool verify_hashes = true;
};

/// The messages of one bank's snapshot checks.
struct SnapshotMessages {
    std::string unsafe;     ///< an unsafe folder; with a trailing ": " the quoted value follows
    std::string directory;  ///< the folder is missing or lies outside the root
    std::string count;      ///< the file list has the wrong length
    std::string entry;      ///< an entry is not a map of exactly path, sha256 and size
    std::string name;       ///< the entry names the wrong file
    std::string size;       ///< the declared size is not an integer of at least 1
    std::string digest;     ///< the declared digest is not 64 lower-case hexadecimal digits
    std::string missing;    ///< the declared file does not exist
    std::string integrity;  ///< the file's size or SHA-256 differs from the declaration
};

/// The root made absolute with links resolved.
std::filesystem::path resolved_root(const std::filesystem::path& root);

/// True for text that is safe to join under a root: not empty, no NUL, not absolute, not "." or "..", and
/// never climbing out.
bool is_safe_relative(const base::Value* value);

/// The snapshot folder `value` under the root, checked safe, resolved and existing inside the root.
std::filesystem::path snapshot_folder(const base::Value* value, const FileChecks& checks,
                                      const SnapshotMessages& messages);

/// The file a safe relative `value` names under `root`, resolved, when it is a regular file inside the root.
std::optional<std::filesystem::path> file_under_root(const base::Value& value, const std::filesystem::path& root);

/// Refuses an entry that is not a map of exactly `path`, `sha256` and `size` (messages.entry).
void check_entry_keys(const base::Value& entry, const SnapshotMessages& messages);
/// Refuses an entry whose size (messages.size) or digest (messages.digest) is malformed.
void check_entry_values(const base::Value& entry, const SnapshotMessages& messages);
/// Refuses a declared file that is missing or outside the root (messages.missing), or whose size or, when
/// verified, SHA-256 differs (messages.integrity).
void check_entry_file(const base::Value& entry, const std::filesystem::path& file, const FileChecks& checks,
                      const SnapshotMessages& messages);

/// One question's checks: the question, its 1-based ordinal, the internal ids seen so far and the file checks.
using QuestionCheck =
    std::function<void(const base::Value& question, int ordinal, std::set<std::int64_t>& internal_ids,
                       const FileChecks& checks)>;

/// The questions of a bank named `name` (for example "MS spreadsheet") after its header checks, in this order:
/// `schema_version` the integer 1 ("<name> bank schema is invalid"), `subject_code` the text `subject_code`
/// ("<name> subject code is invalid"), exactly `count` questions ("<name> bank must contain <count> questions");
/// then `check` runs on every question in order, with the files looked up under `asset_root`.
const base::Value& checked_bank_questions(const base::Value& bank, const std::string& name,
                                          const std::string& subject_code, std::size_t count,
                                          const std::filesystem::path& asset_root, bool verify_hashes,
                                          const QuestionCheck& check);

/// True when `value` is a number (never a flag) equal to `expected`.
bool number_equals(const base::Value* value, std::int64_t expected);

} // namespace zedo::subjects::ms_office_files
