/*
 * Hashes the files below a folder one by one, then hashes the sorted path and digest pairs into a
 * single value. Both public functions run the same walk and differ only in whether one named path
 * is hashed by its package content instead of its bytes.
 */
#include "subjects/chapter_folder_digest.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "base/errors.h"
#include "base/hash.h"
#include "base/paths.h"
#include "wps_word_scoring/wps_ooxml_patch.h"

namespace zedo::subjects {

namespace fs = std::filesystem;

namespace {

std::string digest_of_pairs(const fs::path& folder, const std::optional<std::string>& package_path) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::error_code error;
    // The status of the folder itself is taken without following a link, and the error code
    // overload keeps a missing folder from throwing; the pairs then stay empty.
    if (fs::exists(fs::symlink_status(folder, error))) {
        for (const auto& entry : base::walk_tree(folder)) {
            if (entry.kind == base::WalkEntry::Kind::Directory) {
                continue;
            }
            if (entry.kind != base::WalkEntry::Kind::File) {
                // A link or device inside the candidate folder is never part of an installed snapshot.
                throw base::FileSystemError("chapter candidate folder holds a link or special file: " + entry.relative);
            }
            const bool package = package_path && entry.relative == *package_path;
            pairs.emplace_back(entry.relative, package ? wps_word_scoring::_archive_content_sha256(entry.path)
                                                       : base::sha256_file_hex(entry.path));
        }
    }
    // Sorting makes the value independent of the walk order and matches the order used by
    // `chapter_files_digest`.
    std::sort(pairs.begin(), pairs.end());
    std::string joined;
    for (const auto& [path, digest] : pairs) {
        joined += path + digest;
    }
    return base::sha256_hex(joined);
}

} // namespace

std::string chapter_folder_digest(const fs::path& folder) {
    return digest_of_pairs(folder, std::nullopt);
}

std::string chapter_logical_folder_digest(const fs::path& folder, const std::string& package_path) {
    return digest_of_pairs(folder, package_path);
}

} // namespace zedo::subjects
