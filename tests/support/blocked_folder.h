#pragma once

#include <filesystem>
#include <fstream>

namespace zedo::testing {

/// Makes a store's folder unusable while a worker may be writing in it: the folder moves aside in one rename
/// (removing it file by file races with new files) and a plain file takes its name, so nothing can be
/// created there until `unblock_folder`.
inline void block_folder(const std::filesystem::path& folder)
{
    std::filesystem::path aside = folder;
    aside += ".blocked";
    std::filesystem::rename(folder, aside);
    std::ofstream(folder) << "";
}

/// Removes the plain file that `block_folder` left, so the folder can be made again.
inline void unblock_folder(const std::filesystem::path& folder)
{
    std::filesystem::remove(folder);
}

} // namespace zedo::testing
