#include "formats/office_package.h"

#include <array>
#include <limits>
#include <string>
#include <utility>

#include "base/errors.h"
#include "base/text.h"
#include "formats/xml_tree.h"
#include "formats/zip_reader.h"

namespace zedo::formats {

namespace {

// The words that the content types of each kind's main part hold: the OOXML main parts (documents, templates,
// macro-enabled files, shows) and the older Microsoft names of the macro-enabled ones.
bool content_type_is(std::string_view type, OfficeKind kind)
{
    const std::string lower = base::to_lower(type);
    const auto has = [&](std::string_view word) { return lower.find(word) != std::string::npos; };
    switch (kind) {
    case OfficeKind::document:
        return has("wordprocessingml") || has("ms-word");
    case OfficeKind::workbook:
        return has("spreadsheetml") || has("ms-excel");
    case OfficeKind::presentation:
        return has("presentationml") || has("ms-powerpoint");
    }
    return false;
}

// Limits that no office file reaches: the engines read the package again under their own limits and refuse a
// file that is too large in their own words.
ZipOptions lenient_options()
{
    ZipOptions options;
    options.limits.max_members = 65535;
    options.limits.max_member_bytes = std::numeric_limits<std::uint32_t>::max();
    options.limits.max_total_bytes = std::numeric_limits<std::uint64_t>::max() / 4;
    options.limits.max_ratio = std::nullopt;
    options.limits.max_central_directory_bytes = std::uint64_t{65535} * (46 + 3 * 65535);
    options.features = std::nullopt;
    options.parse_extra_records = false;
    options.refuse_nul_in_raw_name = false;
    return options;
}

// A member by its part name, compared without ASCII case as package part names are.
const ZipMember* member_named(const ZipArchive& archive, std::string_view name)
{
    if (const ZipMember* exact = archive.find(name)) {
        return exact;
    }
    const std::string wanted = base::to_lower(name);
    for (const ZipMember& member : archive.members()) {
        if (base::to_lower(member.name) == wanted) {
            return &member;
        }
    }
    return nullptr;
}

// A part of the package parsed, or nothing for one larger than an XML part may be, which the engine reads
// under its own limits.
std::optional<XmlDocument> member_xml(const ZipArchive& archive, std::string_view name)
{
    const ZipMember* member = member_named(archive, name);
    if (member == nullptr) {
        throw base::ValueError("missing package part");
    }
    if (member->uncompressed_size > XmlParseOptions().max_bytes) {
        return std::nullopt;
    }
    return parse_xml(archive.read_all(*member));
}

// The part a package relationship's target names: relative to the package root, with a leading "/" or "./".
std::string part_name_of_target(std::string_view target)
{
    while (target.starts_with("/") || target.starts_with("./")) {
        target.remove_prefix(target.front() == '/' ? 1 : 2);
    }
    return std::string(target);
}

// The main part's name: the target of the package relationship of type officeDocument (transitional or strict).
std::optional<std::string> main_part(const XmlDocument& relationships)
{
    for (const XmlElement* relationship : relationships.root().children()) {
        if (relationship->local_name() != "Relationship") {
            continue;
        }
        const std::string_view type = relationship->attribute("Type").value_or("");
        const std::string_view mode = relationship->attribute("TargetMode").value_or("");
        if (type.ends_with("/officeDocument") && mode != "External") {
            return part_name_of_target(relationship->attribute("Target").value_or(""));
        }
    }
    return std::nullopt;
}

// The content type of a part: its override, else the default of its extension.
std::string content_type_of(const XmlDocument& types, const std::string& part)
{
    const std::string lower = base::to_lower(part);
    const std::size_t dot = lower.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : lower.substr(dot + 1);
    std::string by_extension;
    for (const XmlElement* entry : types.root().children()) {
        if (entry->local_name() == "Override" &&
            base::to_lower(part_name_of_target(entry->attribute("PartName").value_or(""))) == lower) {
            return std::string(entry->attribute("ContentType").value_or(""));
        }
        if (entry->local_name() == "Default" && base::to_lower(entry->attribute("Extension").value_or("")) == extension) {
            by_extension = entry->attribute("ContentType").value_or("");
        }
    }
    return by_extension;
}

} // namespace

std::optional<OfficeKind> office_kind_of_name(std::string_view name)
{
    static constexpr std::array<std::pair<std::string_view, OfficeKind>, 14> extensions = {{
        {".docx", OfficeKind::document},     {".docm", OfficeKind::document},     {".dotx", OfficeKind::document},
        {".dotm", OfficeKind::document},     {".xlsx", OfficeKind::workbook},     {".xlsm", OfficeKind::workbook},
        {".xltx", OfficeKind::workbook},     {".xltm", OfficeKind::workbook},     {".pptx", OfficeKind::presentation},
        {".pptm", OfficeKind::presentation}, {".potx", OfficeKind::presentation}, {".potm", OfficeKind::presentation},
        {".ppsx", OfficeKind::presentation}, {".ppsm", OfficeKind::presentation},
    }};
    const std::string lower = base::to_lower(name);
    for (const auto& [extension, kind] : extensions) {
        if (lower.ends_with(extension)) {
            return kind;
        }
    }
    return std::nullopt;
}

OfficePackageState office_package_state(const std::filesystem::path& path, OfficeKind kind)
{
    try {
        const ZipArchive archive = ZipArchive::open(path, lenient_options());
        // An archive without the parts of a package, or without a main part, is no office file that a program
        // wrote; the engines refuse it in their own terms.
        if (member_named(archive, "[Content_Types].xml") == nullptr || member_named(archive, "_rels/.rels") == nullptr) {
            return OfficePackageState::readable;
        }
        const std::optional<XmlDocument> types = member_xml(archive, "[Content_Types].xml");
        const std::optional<XmlDocument> relationships = member_xml(archive, "_rels/.rels");
        if (!types || !relationships) {
            return OfficePackageState::readable;
        }
        const std::optional<std::string> part = main_part(*relationships);
        if (!part) {
            return OfficePackageState::readable;
        }
        // A main part that the package names but does not hold is a package cut short.
        if (member_named(archive, *part) == nullptr) {
            return OfficePackageState::damaged;
        }
        // Only a main part that names another kind is refused for its kind: a package whose content types say
        // nothing of it is left to the engine.
        const std::string type = content_type_of(*types, *part);
        for (const OfficeKind other : {OfficeKind::document, OfficeKind::workbook, OfficeKind::presentation}) {
            if (other != kind && content_type_is(type, other) && !content_type_is(type, kind)) {
                return OfficePackageState::other_kind;
            }
        }
        member_xml(archive, *part);
    } catch (const base::Error&) {
        return OfficePackageState::damaged;
    }
    return OfficePackageState::readable;
}

} // namespace zedo::formats
