#pragma once

// Shared by the fuzz targets whose readers open files: the input is written to a scratch file in a folder of
// this process, which is removed when the process ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include <unistd.h>

namespace zedo::fuzz {

inline const std::filesystem::path& scratch_folder()
{
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / ("zedo_fuzz_" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratch_folder(), ignored);
        });
        return path;
    }();
    return folder;
}

/// Writes the bytes to `name` in the scratch folder, replacing what was there, and returns its path.
inline std::filesystem::path write_scratch(std::string_view name, std::string_view bytes)
{
    const auto path = scratch_folder() / std::string(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::abort(); // the scratch folder is ours; failing to write it is a broken harness, not a finding
    }
    return path;
}

inline std::string_view as_text(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

} // namespace zedo::fuzz
