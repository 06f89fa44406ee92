#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/xml_tree.h"
#include "formats/zip_reader.h"
#include "wps_presentation_scoring/package/names.h"

namespace zedo::wps_presentation_scoring {

inline constexpr std::uint32_t MAX_MEMBER_COUNT = 4096;
inline constexpr std::int64_t MAX_MEMBER_BYTES = 64ll << 20;
inline constexpr std::int64_t MAX_UNCOMPRESSED_BYTES = 256ll << 20;
inline constexpr std::int64_t MAX_XML_BYTES = 64ll << 20;
inline constexpr std::int64_t MAX_COMPRESSION_RATIO = 200;

/// One relationship of a part (or of the package), validated and resolved.
struct PptxRelationship {
    std::string id;
    std::string type;
    std::string target;                     // as written
    std::string target_mode;                // as written, "Internal" when absent
    std::string target_mode_normalized;     // "internal" or "external"
    bool is_external = false;
    std::optional<std::string> resolved_target; // the part name; none for external targets
    bool target_exists = false;
    std::vector<std::pair<std::string, std::string>> raw_attributes;
    std::optional<std::string> source_part_name; // none for the package relationships
    std::string kind;                            // relationship kind, empty when the type has none
};

/// The relationships of one part in document order, with lookup by id.
class PptxRelationships {
public:
    void add(PptxRelationship relationship);
    /// The relationship with this id, or null.
    const PptxRelationship* find(std::string_view id) const;
    const std::vector<PptxRelationship>& items() const { return m_items; }
    bool empty() const { return m_items.empty(); }

private:
    std::vector<PptxRelationship> m_items;
    std::map<std::string, std::size_t, std::less<>> m_index;
};

/// A presentation package opened read-only and validated as a whole: the container, every member's sizes,
/// ratio and CRC, every XML part, every relationships part, and the presentation's slides, masters, layouts,
/// themes and media. Nothing is extracted, written or fetched; any fault raises PptxPackageError.
class PptxPackage {
public:
    /// Opens and validates the package at `path`.
    explicit PptxPackage(const std::filesystem::path& path, std::int64_t max_uncompressed_bytes = MAX_UNCOMPRESSED_BYTES,
                         std::int64_t max_member_bytes = MAX_MEMBER_BYTES,
                         std::int64_t max_compression_ratio = MAX_COMPRESSION_RATIO);
    ~PptxPackage();
    PptxPackage(PptxPackage&&) noexcept;
    PptxPackage& operator=(PptxPackage&&) noexcept;

    /// The bytes of a part, or nothing when there is no such member. XML parts come from the cache; others are
    /// inflated again with every check.
    std::optional<std::string> read_part(std::string_view part_name) const;
    /// The parsed part, or nothing when there is no such member; refuses parts outside the XML set.
    std::optional<formats::XmlDocument> read_xml(std::string_view part_name) const;
    /// The relationships of a part, or of the package when `part_name` is empty; parsed afresh on every call.
    PptxRelationships relationships(std::string_view part_name = {}) const;
    /// The lower-cased content type of a part: its override, else the default of its extension, else nothing.
    std::optional<std::string> content_type(std::string_view part_name) const;
    /// The bytes of a discovered media part; any other name raises.
    std::string media_bytes(std::string_view part_name) const;

    const std::string& presentation_part() const { return m_presentation_part; }
    const std::vector<std::string>& slide_parts() const { return m_slide_parts; }
    const std::vector<std::string>& master_parts() const { return m_master_parts; }
    const std::vector<std::string>& layout_parts() const { return m_layout_parts; }
    const std::vector<std::string>& theme_parts() const { return m_theme_parts; }
    const std::vector<std::string>& media_parts() const { return m_media_parts; }
    /// File members in code-point order of their names.
    const std::vector<std::string>& part_names() const { return m_part_names; }
    const std::vector<std::string>& directory_names() const { return m_directory_names; }
    std::uint64_t actual_uncompressed_bytes() const { return m_actual_uncompressed_bytes; }
    const std::filesystem::path& path() const { return m_path; }
    std::int64_t max_uncompressed_bytes() const { return m_max_uncompressed_bytes; }
    std::int64_t max_member_bytes() const { return m_max_member_bytes; }
    std::int64_t max_compression_ratio() const { return m_max_compression_ratio; }
    /// Whether a part is a file member.
    bool has_part(std::string_view part_name) const;

private:
    struct Archive;
    void stream_all_members();
    void read_content_types(const std::string& bytes);
    void cache_xml_parts();
    void validate_relationship_parts() const;
    void discover();
    PptxRelationship read_relationship(const formats::XmlElement& element,
                                       const std::optional<std::string>& source) const;
    std::vector<std::string> referenced_parts(const std::string& source, std::string_view element,
                                              const std::string& kind, const std::string& content_type) const;
    void collect_design_parts(const std::vector<std::string>& sources);
    formats::XmlDocument parse_checked(std::string_view part_name, std::string_view bytes) const;
    const formats::ZipMember* member(std::string_view part_name) const;

    std::unique_ptr<Archive> m_archive;
    std::filesystem::path m_path;
    std::int64_t m_max_uncompressed_bytes;
    std::int64_t m_max_member_bytes;
    std::int64_t m_max_compression_ratio;
    std::map<std::string, std::string, std::less<>> m_default_types;
    std::map<std::string, std::string, std::less<>> m_override_types;
    std::map<std::string, std::string, std::less<>> m_xml_cache;
    std::vector<std::string> m_part_names;
    std::vector<std::string> m_directory_names;
    std::uint64_t m_actual_uncompressed_bytes = 0;
    std::string m_presentation_part;
    std::vector<std::string> m_slide_parts;
    std::vector<std::string> m_master_parts;
    std::vector<std::string> m_layout_parts;
    std::vector<std::string> m_theme_parts;
    std::vector<std::string> m_media_parts;
};

} // namespace zedo::wps_presentation_scoring
