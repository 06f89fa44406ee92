#pragma once

// Inflating and checking the members of a package, on several threads when there is enough to share. Not part
// of the public API.

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"
#include "wps_spreadsheet_scoring/sheet_index.h"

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

/// One member as read: its inflated size, its bytes when it is an XML part (a name ending in ".xml" or ".rels"),
/// and for such a part read by `read_members_at_once`, its check.
struct MemberRead {
    std::uint64_t size = 0;
    bool is_xml = false;
    std::string bytes;
    std::optional<PartCheck> check;
    std::exception_ptr failure;
};

/// Whether the name is that of an XML part.
bool is_xml_part(std::string_view name);

/// The streaming check of one XML part, with its cell table indexed; never throws.
PartCheck check_part(std::string_view bytes);

/// Reads one member with every limit, counting `counted_before` bytes already read; throws as the archive does,
/// and XlsxPackageError "XML part exceeds safety limit: NAME" for an XML part above its own limit.
MemberRead read_member(const formats::ZipArchive& archive, const formats::ZipMember& member,
                       std::uint64_t counted_before);

/// Reads and checks every member, each counted on its own, on several threads when the members are large
/// enough to share. A member that fails, or whose reading pushed the shared total past `max_total_bytes`, has
/// its failure kept instead; the caller reads it again in order with `read_member`, which reports exactly what
/// reading all members one after another would.
std::vector<MemberRead> read_members_at_once(const formats::ZipArchive& archive,
                                             const std::vector<const formats::ZipMember*>& members,
                                             std::uint64_t max_total_bytes);

/// Calls `work(i)` for every i below `count`, on up to `most` threads (the calling one included).
void for_each_index(std::size_t count, std::size_t most, const std::function<void(std::size_t)>& work);

} // namespace zedo::wps_spreadsheet_scoring
