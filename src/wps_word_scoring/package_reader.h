#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "base/value.h"
#include "formats/xml_tree.h"

namespace zedo::wps_word_scoring {

/// The default limit on the sum of the declared uncompressed sizes of all members (256 MiB).
inline constexpr std::int64_t MAX_UNCOMPRESSED_BYTES = 268435456;

/// A document package that cannot be opened or read; a kind of value error.
class DocxPackageError : public base::ValueError {
public:
    using ValueError::ValueError;
};

/// Normalises a member or part name (backslashes to slashes, lexical normalisation) and refuses with
/// DocxPackageError "unsafe DOCX part name: '<name>'" a name that is empty, absolute, starts with a drive
/// letter and colon, or climbs out with "..".
std::string normalise_docx_part_name(std::string_view name);

/// The relationships part of a part: "word/_rels/document.xml.rels" for "word/document.xml".
std::string docx_relationships_part_of(std::string_view part_name);

/// A saved word-processing document opened read-only. Only member names, duplicates and the declared total
/// size are checked at open; the archive is opened again for every part read and no handle is kept.
class DocxPackage {
public:
    /// Opens and checks the package; raises DocxPackageError.
    explicit DocxPackage(const std::filesystem::path& path, std::int64_t max_uncompressed_bytes = MAX_UNCOMPRESSED_BYTES);

    /// The part's bytes, or nothing when no member has that normalised name.
    std::optional<std::string> read_part(std::string_view part_name) const;
    /// The parsed part, or nothing when the part is absent.
    std::optional<formats::XmlDocument> xml(std::string_view part_name) const;
    /// The relationship map (id → {type, target, target_mode}) of the part; empty when it has none.
    base::Map relationships(std::string_view part_name) const;
    /// The document model: sections, paragraphs, runs, tables, headers, footers, fields, media, styles and
    /// the document's relationships. A new tree on every call.
    base::Value document_model() const;

    const std::filesystem::path& path() const { return m_path; }
    std::int64_t max_uncompressed_bytes() const { return m_max_uncompressed_bytes; }
    /// The normalised member names.
    const std::set<std::string>& part_names() const { return m_part_names; }
    /// Whether a normalised name is a member.
    bool has_part(std::string_view part_name) const { return m_part_names.count(std::string(part_name)) > 0; }

private:
    std::filesystem::path m_path;
    std::int64_t m_max_uncompressed_bytes;
    std::set<std::string> m_part_names;
};

/// The section record of one `w:sectPr`: orientation, page size, margins and header/footer distances in cm.
base::Value section_model(const formats::XmlElement& section);
/// The table record of one `w:tbl`. A `w:gridSpan` that is not an integer raises ValueError.
base::Value table_model(const formats::XmlElement& table);

} // namespace zedo::wps_word_scoring
