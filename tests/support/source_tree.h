#pragma once

// Where a test finds the files of the source tree (fixtures, recorded outputs, the demo content): CTest names the
// tree in ZEDO_SOURCE_DIR for every test (cmake/ZedoTargets.cmake).

#include <cstdlib>
#include <filesystem>

namespace zedo::testing {

/// The top folder of the source tree: ZEDO_SOURCE_DIR, else the current folder (a test program started by hand
/// from the top folder).
inline std::filesystem::path source_root()
{
    const char* source = std::getenv("ZEDO_SOURCE_DIR");
    return std::filesystem::path(source != nullptr ? source : ".");
}

/// A file or folder of the source tree by its path from the top ("tests/formats/fixtures").
inline std::filesystem::path source_path(const std::filesystem::path& relative)
{
    return source_root() / relative;
}

/// The demo content root of the repository, content/demo.
inline std::filesystem::path demo_content_root()
{
    return source_root() / "content" / "demo";
}

} // namespace zedo::testing
