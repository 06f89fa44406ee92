#pragma once

#include <string>
#include <string_view>

#include "base/errors.h"

namespace zedo::wps_presentation_scoring {

/// A package that the reader refuses: malformed, ambiguous, oversized or outside the supported ZIP subset.
class PptxPackageError : public base::ValueError {
public:
    using ValueError::ValueError;
};

/// Checks a member or part name and returns it without a directory's trailing "/". Throws PptxPackageError
/// "unsafe PPTX part name: '<name>'" for a name that is empty, holds NUL, a backslash (also after NFKC) or ":",
/// is absolute, names a drive, has empty, "." or ".." segments, or is a directory where none is allowed.
std::string checked_part_name(std::string_view name, bool allow_directory);

/// The identity under which two member names collide: every "/"-separated segment in NFKC, case-folded.
std::string member_identity(std::string_view name);

/// Decodes "%XX" escapes under the strict rule (upper-case hexadecimal for bytes of 0x80 and above only, the
/// result valid UTF-8). Returns false when the text breaks the rule; `escaped` tells whether any escape was
/// present.
bool decode_strict_escapes(std::string_view text, std::string& decoded, bool& escaped);

/// Resolves an internal relationship target against the folder of `source_part` (empty for the package
/// relationships); a target that begins with "/" names a part from the package root. Throws PptxPackageError
/// "invalid relationship target" when the target is not a canonical reference to a safe part name inside the
/// package.
std::string resolve_internal_target(std::string_view source_part, std::string_view target);

/// Throws PptxPackageError "unsafe relationship target" unless `target` is an absolute URI with a scheme,
/// without "%" in its authority, query or fragment, with a numeric port, and a path under the strict escape
/// rule.
void check_external_target(std::string_view target);

/// The relationships part of a part: "_rels/.rels" for the package (empty name), else "<folder>/_rels/<file>.rels".
std::string relationships_part_of(std::string_view part_name);

} // namespace zedo::wps_presentation_scoring
