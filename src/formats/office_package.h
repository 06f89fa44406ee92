// A first look at an office file before it is scored: whether it is an OOXML package at all, whole and of the
// kind its name says. The scoring engines read much more of a package and refuse in their own terms; this look
// tells a file that no office program could open (cut short, empty, another kind of file) from every other
// failure, the same way for every kind of office file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace zedo::formats {

/// The kinds of office package a student's file may be.
enum class OfficeKind : std::uint8_t { document, workbook, presentation };

/// The kind that an office file's name gives by its extension, in any case: .docx .docm .dotx .dotm a document,
/// .xlsx .xlsm .xltx .xltm a workbook, .pptx .pptm .potx .potm .ppsx .ppsm a presentation; nothing otherwise.
std::optional<OfficeKind> office_kind_of_name(std::string_view name);

/// What the look at an office file finds.
enum class OfficePackageState : std::uint8_t {
    readable,   ///< a package of the kind asked for, its main part whole and well-formed
    damaged,    ///< no ZIP archive, one cut short or corrupted, or a package without its main part or with
                ///< a main part that is no XML
    other_kind, ///< a whole package whose main part's content type is another kind's (a .docx renamed .xlsx)
};

/// Looks at the file at `path` as an office package of `kind`: its ZIP container (under limits no office file
/// reaches, so that the engines' own limits decide about large files), its content types and package
/// relationships, and the main part that the `officeDocument` relationship names, read whole and parsed (parts
/// larger than an XML part may be are left to the engines). A file that cannot be opened is `damaged`; a main
/// part whose content type says nothing of its kind is judged by its XML alone; an archive without content
/// types, package relationships or an `officeDocument` relationship is no package a program wrote and left to
/// the engines. Raises nothing.
OfficePackageState office_package_state(const std::filesystem::path& path, OfficeKind kind);

} // namespace zedo::formats
