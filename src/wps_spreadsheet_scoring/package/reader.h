#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "base/value.h"
#include "formats/xml_tree.h"
#include "wps_spreadsheet_scoring/package/names.h"
#include "wps_spreadsheet_scoring/package/sheet_index.h"

namespace zedo::formats {
class ZipArchive;
struct ZipMember;
} // namespace zedo::formats

namespace zedo::wps_spreadsheet_scoring {

class WorkbookModel;
struct PartCheck;

/// Default limit of one member's inflated size and of the sum over all members.
inline constexpr std::uint64_t MAX_UNCOMPRESSED_BYTES = 268435456;
/// Largest XML part (a name ending in ".xml" or ".rels", any case).
inline constexpr std::uint64_t MAX_XML_BYTES = 67108864;
/// Most members a package may hold.
inline constexpr std::uint32_t MAX_MEMBER_COUNT = 4096;

/// The transitional namespace names by short prefix: main, rel, r, a, c, xdr, pic.
const std::map<std::string, std::string, std::less<>>& namespaces();

/// A saved .xlsx workbook opened for scoring: every central record bound to one local member, every member
/// inflated and checked, every XML part parsed, and the content types and relationship graph verified down to
/// the workbook, its worksheets and its core parts. Only a package that passed all of this exists; it is
/// immutable, keeps no file handle and never writes. Every failure is an XlsxPackageError.
class XlsxPackage {
public:
    /// Opens and validates the whole package at `path` with the given inflated-size limit (at least 1).
    explicit XlsxPackage(const std::filesystem::path& path,
                         std::uint64_t max_uncompressed_bytes = MAX_UNCOMPRESSED_BYTES);
    ~XlsxPackage();
    XlsxPackage(XlsxPackage&&) noexcept;
    XlsxPackage& operator=(XlsxPackage&&) noexcept;

    /// The workbook's absolute path, links resolved.
    const std::filesystem::path& path() const { return m_path; }
    std::uint64_t max_uncompressed_bytes() const { return m_max_bytes; }
    /// The file member names.
    const std::set<std::string>& part_names() const { return m_part_names; }
    /// The directory member names without their trailing "/".
    const std::set<std::string>& directory_names() const { return m_directory_names; }
    const std::string& workbook_part_name() const { return m_workbook_part_name; }
    /// The workbook's relationship records by id.
    const base::Value& workbook_relationships() const { return m_workbook_relationships; }
    /// The sum of the inflated sizes of all members.
    std::uint64_t actual_uncompressed_bytes() const { return m_actual_bytes; }

    /// The override for the exact part name, else the default of its lower-case extension, else nothing.
    std::optional<std::string> content_type(std::string_view part_name) const;
    /// The part's bytes (XML parts as kept, others inflated again with every check); nothing for a non-member.
    std::optional<std::string> read_part(std::string_view part_name) const;
    /// The part parsed afresh with strict namespaces rewritten; nothing for a non-member.
    std::optional<formats::XmlDocument> xml(std::string_view part_name) const;
    /// The relationship records of a part (the package root for nothing) by id; empty without a relationships part.
    base::Value relationships(std::optional<std::string_view> part_name) const;
    /// The read-only workbook model of this package, built on first use and kept (thread-safe). It lives as
    /// long as the package does. Defined with the model, in workbook_model.h, which a caller includes: the
    /// package keeps the model without depending on it.
    inline const WorkbookModel& model() const;
    /// The whole model as one tree of plain values: `model().to_value()`. Defined in workbook_model.h.
    inline base::Value workbook_model() const;

    /// The index of the part's cell table made while the package was opened, or null when the part has no cell
    /// table or one that could not be indexed (then `xml` is the way to its cells).
    const SheetIndex* sheet_index(std::string_view part_name) const;
    /// The plain texts of the items of a shared-string table as the open-time pass read them, or null when the
    /// part is no such table or one to be read from its tree.
    const base::Value* shared_string_texts(std::string_view part_name) const;
    /// The bytes of an XML part as kept; empty for any other name. They live as long as the package.
    std::string_view xml_bytes(std::string_view part_name) const;
    /// `xml` of the part, except that the content of an indexed cell table is left out, so a large sheet's
    /// other settings are read without a tree of its cells.
    std::optional<formats::XmlDocument> xml_without_cells(std::string_view part_name) const;
    /// A fragment of a part parsed with the part's own bounds and namespace rewriting.
    formats::XmlDocument parse_fragment(std::string_view part_name, std::string_view bytes) const;

    /// "{" + namespace of the prefix + "}" + local name; KeyError for an unknown prefix.
    static std::string qualified(std::string_view prefix, std::string_view local_name);
    /// The last segment of an office-document relationship type, or nothing.
    static std::optional<std::string> relationship_type_kind(const base::Value& type);

private:
    void open_archive();
    std::map<std::string, PartCheck, std::less<>> read_members();
    void parse_xml_parts(std::map<std::string, PartCheck, std::less<>> checks);
    void load_content_types();
    void validate_graph();
    const formats::ZipMember* file_member(std::string_view part_name) const;
    formats::XmlDocument parse(std::string_view part_name, std::string_view bytes) const;

    std::filesystem::path m_path;
    std::uint64_t m_max_bytes = MAX_UNCOMPRESSED_BYTES;
    std::unique_ptr<formats::ZipArchive> m_archive;
    std::set<std::string> m_part_names;
    std::set<std::string> m_directory_names;
    std::map<std::string, std::string, std::less<>> m_xml_bytes;
    std::map<std::string, std::string, std::less<>> m_default_types;
    std::map<std::string, std::string, std::less<>> m_override_types;
    std::string m_workbook_part_name;
    base::Value m_workbook_relationships;
    std::uint64_t m_actual_bytes = 0;
    std::map<std::string, SheetIndex, std::less<>> m_sheet_indexes;
    std::map<std::string, base::Value, std::less<>> m_string_texts;
    std::unique_ptr<std::mutex> m_model_mutex = std::make_unique<std::mutex>();
    // Shared rather than unique, so that the package is destroyed without the model's definition.
    mutable std::shared_ptr<const WorkbookModel> m_model;
};

} // namespace zedo::wps_spreadsheet_scoring
