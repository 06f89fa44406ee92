#pragma once

// Inflating and checking the members of a package. Not part of the public API.

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"
#include "wps_spreadsheet_scoring/package/sheet_index.h"

namespace zedo::formats {
class ZipArchive;
struct ZipMember;
} // namespace zedo::formats

namespace zedo::wps_spreadsheet_scoring {

/// What the open-time pass found in one XML part.
struct PartCheck {
    bool passed = false;
    std::optional<SheetIndex> index;
    /// The texts of a shared-string table.
    std::optional<base::Value> strings;
    std::exception_ptr failure;
};

/// One member as read: its inflated size, and its bytes when it is an XML part (a name ending in ".xml" or
/// ".rels").
struct MemberRead {
    std::uint64_t size = 0;
    bool is_xml = false;
    std::string bytes;
};

/// Whether the name is that of an XML part.
bool is_xml_part(std::string_view name);

/// The streaming check of one XML part, with its cell table indexed; never throws.
PartCheck check_part(std::string_view bytes);

/// Reads one member with every limit, counting `counted_before` bytes already read; throws as the archive does,
/// and XlsxPackageError "XML part exceeds safety limit: NAME" for an XML part above its own limit.
MemberRead read_member(const formats::ZipArchive& archive, const formats::ZipMember& member,
                       std::uint64_t counted_before);

} // namespace zedo::wps_spreadsheet_scoring
