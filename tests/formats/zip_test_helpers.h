#pragma once

#include <optional>
#include <string>

#include "formats/zip_reader.h"

namespace zedo::testing {

/// The strict reading that the package readers use: feature rule, extra records, ratio limit.
inline formats::ZipOptions strict_zip_options()
{
    formats::ZipOptions options;
    options.features = formats::ZipFeatureRule{};
    options.limits.max_ratio = 200;
    return options;
}

/// Opens bytes as a package; the fault it was refused with, or nothing when it opened.
inline std::optional<formats::ZipFault> open_fault(const std::string& bytes, const formats::ZipOptions& options)
{
    try {
        formats::ZipArchive::open(formats::memory_source(bytes), options);
    } catch (const formats::ZipError& error) {
        return error.fault();
    }
    return std::nullopt;
}

/// Opens bytes and reads every member; the fault of the first refusal, or nothing.
inline std::optional<formats::ZipFault> read_fault(const std::string& bytes, const formats::ZipOptions& options)
{
    try {
        const auto archive = formats::ZipArchive::open(formats::memory_source(bytes), options);
        for (const auto& member : archive.members()) {
            archive.read(member, [](std::string_view) {});
        }
    } catch (const formats::ZipError& error) {
        return error.fault();
    }
    return std::nullopt;
}

} // namespace zedo::testing
