#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"

namespace zedo::base {

// --- Paths and UTF-8 text ------------------------------------------------------------------------------------

/// The path named by UTF-8 text. A std::string path is read in the system's narrow code page on Windows (one
/// character per byte with msvcrt), so every path made from the program's UTF-8 text goes through here.
std::filesystem::path utf8_path(std::string_view text);
/// The UTF-8 text of a path, the inverse of utf8_path (path.string() gives the narrow code page on Windows).
std::string path_utf8(const std::filesystem::path& path);
/// The UTF-8 text of a path with "/" separators (what generic_string() would be in UTF-8).
std::string generic_path_utf8(const std::filesystem::path& path);

// --- Windows path rules as pure functions (the same answers on every platform) -----------------------------

/// A path split into its drive ("C:" or a UNC "\\server\share") and the rest; either separator counts.
struct WindowsDrive {
    std::string drive;
    std::string rest;
};
/// Splits off the drive the way Windows names it: "C:" for a drive letter, "\\server\share" (either
/// separator) for a UNC path; a UNC prefix without a share, or with an empty server, is no drive.
WindowsDrive win_split_drive(std::string_view path);
/// True when the path carries a drive letter or a UNC prefix.
bool win_has_drive(std::string_view path);
/// True when the path carries a UNC prefix "\\server\share".
bool win_is_unc(std::string_view path);
/// True for a UNC path and for a path that, after its drive, begins with "/" or "\" ("C:x" is relative, "\x",
/// "C:\x" and "\\server\share" are not).
bool win_is_absolute(std::string_view path);
/// True when the path itself begins with "/" or "\".
bool win_is_rooted(std::string_view path);
/// The last component after the drive and the last separator of either kind ("" after a trailing separator).
std::string win_basename(std::string_view path);
/// Lower-cased with every "/" turned into "\", the form in which Windows compares paths.
std::string win_normcase(std::string_view path);

// --- Relative paths of content -------------------------------------------------------------------------------

/// Why a path is not a canonical relative path (the first rule broken, in this order).
enum class CanonicalPathFault {
    None,
    /// Empty, or holds a backslash.
    NotPosix,
    /// Begins with "/" or has ":" as its second character (a drive letter and colon).
    NotRelative,
    /// Has an empty, "." or ".." component (a doubled or trailing slash included).
    NotCanonical,
};
/// Checks the canonical relative path rule of content paths, archive members and file records.
CanonicalPathFault canonical_relative_path_fault(std::string_view path);
/// True when canonical_relative_path_fault finds nothing.
bool is_canonical_relative_path(std::string_view path);
/// True for a component that is safe on every file system: not empty, ".", or "..", no control character
/// (below U+0020), and not ending in "." or white space.
bool is_portable_component(std::string_view component);

/// The lexical normal form of a relative path with "/" separators: empty and "." components dropped, a name
/// followed by ".." removed; leading ".." kept. An empty result is ".".
std::string normalise_relative(std::string_view path);

/// Makes a value safe to join under a root (`_safe_relative_path`): refuses with ValueError "unsafe relative
/// path: " and the quoted text when the text is empty, holds NUL, has a Windows drive or UNC prefix, begins with
/// "/" or "\", or normalises (both separators counting) to ".", "..", or something starting with "../".
/// Returns the normalised path in the platform's separators.
std::filesystem::path _safe_relative_path(std::string_view text);

/// The identity under which two relative paths name the same entry: both separators, normalised, folded the
/// platform's way (lower case on Windows, unchanged elsewhere), written with "/".
std::string relative_path_identity(std::string_view path);

// --- Containment -------------------------------------------------------------------------------------------

/// The absolute path with every existing link resolved; missing trailing components are appended lexically.
std::filesystem::path _resolved(const std::filesystem::path& path);
/// True when `candidate` is `root` or lies below it, both resolved and case-normalised the platform's way.
bool _is_within(const std::filesystem::path& root, const std::filesystem::path& candidate);
/// The same on absolute, lexically normalised paths without resolving links.
bool _is_lexically_within(const std::filesystem::path& root, const std::filesystem::path& candidate);
/// True when the two paths are equal or one contains the other: lexically, after resolving links, by the
/// final path names of their nearest existing ancestors, or by the file identity of an existing path and an
/// existing ancestor of the other. Never fails for paths that do not exist.
bool _paths_overlap(const std::filesystem::path& first, const std::filesystem::path& second);

// --- Links, walks and removals -------------------------------------------------------------------------------

/// True when the path is a symbolic link (or, on Windows, carries the reparse-point attribute). A path that
/// cannot be queried is none.
bool is_reparse_point(const std::filesystem::path& path);
/// The first prefix of the absolute path, from the root down to the path itself, that exists and is a link.
std::optional<std::filesystem::path> first_link_component(const std::filesystem::path& path);

/// The first existing component of `relative`, joined under `root` from the top down, that is a link (or, on
/// Windows, carries the reparse-point attribute). The root itself and the folders above it are not looked at:
/// they are the user's own. Nothing when no component is a link.
std::optional<std::filesystem::path> first_link_below(const std::filesystem::path& root,
                                                      const std::filesystem::path& relative);

/// A file or folder of a content root reached through a link inside the root: what it leads to is refused, so
/// that no content file is read from outside the root it belongs to. The message is the student's.
class ContentLinkError : public ValueError {
public:
    /// `link` is the path of the link below the root, with "/" separators.
    explicit ContentLinkError(const std::string& link);
    const std::string& link() const { return m_link; }

private:
    std::string m_link;
};

/// The one way to a file or folder that a content root provides: `relative`, a canonical relative path with "/"
/// separators (ValueError "content path is not canonical: <relative>" otherwise), joined under `root`.
/// ContentLinkError when an existing component below the root is a link; the root itself is not checked (it is
/// resolved once by whoever chooses it). The path need not exist.
std::filesystem::path content_path(const std::filesystem::path& root, std::string_view relative);

/// content_path for a file at the top of its content root (the folder that holds it): refused with
/// ContentLinkError when the file itself is a link. The bank files and the catalogue are such files.
std::filesystem::path content_file(const std::filesystem::path& file);

/// One entry met by walk_tree.
struct WalkEntry {
    enum class Kind { Directory, File, Link, Other };
    std::filesystem::path path;
    /// The path below the walked folder, with "/" separators, spelled as the listing gives it.
    std::string relative;
    Kind kind;
};
/// Lists everything below `root`, top-down, each folder's entries by name; links are reported as links and
/// never followed. FileSystemError when a folder cannot be listed.
std::vector<WalkEntry> walk_tree(const std::filesystem::path& root);

/// Removes `path` depth-first without following links: a link is removed as a link, a folder is emptied and
/// removed, a file is unlinked, and a missing path is skipped. FileSystemError on failure.
void remove_tree_no_follow(const std::filesystem::path& path);

} // namespace zedo::base
