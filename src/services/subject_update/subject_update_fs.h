#pragma once

#include <filesystem>
#include <string_view>

// The file-system steps of the subject update store that need more care than std::filesystem gives: a link
// test that refuses what it cannot examine, exclusive creation, and syncing files and folders to the disk.
namespace zedo::services::subject_fs {

/// True when the path is a symbolic link or reparse point, and also when its attributes cannot be read
/// (refusing is the safe answer). A missing path is no link.
bool is_link(const std::filesystem::path& path);

/// Flushes a file's data to the disk. Throws base::FileSystemError.
void sync_file(const std::filesystem::path& path);

/// Opens the folder read-only and syncs it, so that a rename or creation in it is durable; silently skipped
/// where the platform cannot do this.
void sync_folder(const std::filesystem::path& path) noexcept;

/// A file created exclusively (never through an existing entry or link), written and synced.
class ExclusiveFile {
public:
    /// Throws base::FileSystemError when the entry exists or cannot be created.
    explicit ExclusiveFile(const std::filesystem::path& path);
    ~ExclusiveFile();
    ExclusiveFile(const ExclusiveFile&) = delete;
    ExclusiveFile& operator=(const ExclusiveFile&) = delete;

    /// Appends bytes. Throws base::FileSystemError.
    void write(std::string_view bytes);
    /// Flushes, syncs and closes. Throws base::FileSystemError.
    void finish();

private:
    std::filesystem::path m_path;
    int m_fd = -1;
};

} // namespace zedo::services::subject_fs
