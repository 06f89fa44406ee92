#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/errors.h"

namespace zedo::wps_spreadsheet_scoring {

/// Every failure of the xlsx package reader and of the workbook model built on it.
class XlsxPackageError : public base::ValueError {
public:
    using ValueError::ValueError;
};

/// The quoted, escaped form in which messages print names and targets ('xl/a\\b.xml').
std::string printed(std::string_view text);

/// `_safe_member_name`: refuses (with "unsafe XLSX part name: ...") a name that is empty, holds NUL, a backslash
/// or ":", begins with "/" or a drive letter, has empty, "." or ".." segments, or turns into a path separator
/// under NFKC. A trailing "/" marks a directory member, accepted only when `allow_directory` is set.
void check_member_name(std::string_view name, bool allow_directory);

/// The identity of a member: every "/"-separated segment in NFKC form and fully case-folded.
std::string member_identity(std::string_view name);

/// The relationships part of a part ("xl/workbook.xml" → "xl/_rels/workbook.xml.rels"); of the package root
/// when `part` is empty ("_rels/.rels").
std::string relationships_part_name(std::string_view part);

/// The folder of a part name ("xl/worksheets/sheet1.xml" → "xl/worksheets"; "x.xml" → "").
std::string part_folder(std::string_view part);

/// Resolves an internal relationship target against the folder of its source part; a target that begins with
/// "/" names a part from the package root. Throws base::ValueError with the reason when the target has a scheme,
/// authority, query or fragment, has empty or "." segments or climbs above the package root, or when the result
/// is not a safe part name.
std::string resolve_internal_target(std::string_view target, std::string_view source_folder);

/// Whether a text starts with a URI scheme ("https:").
bool has_uri_scheme(std::string_view text);

} // namespace zedo::wps_spreadsheet_scoring
