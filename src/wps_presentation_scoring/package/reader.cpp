/*
 * Opens a presentation package and checks it completely in the constructor, so a PptxPackage that
 * gets built has passed the whole chain. The steps run in a fixed order: list the members, inflate
 * them, read the content types, cache and parse the XML parts, then check relationships and
 * discover slides and media. Later steps lean on state left by earlier ones, above all m_archive,
 * the two content-type maps and m_xml_cache. Reads afterwards are const: XML comes from cached
 * bytes and is parsed again per call, while other members are inflated again.
 */
#include "wps_presentation_scoring/package/reader.h"
#include "base/paths.h"

#include <algorithm>
#include <system_error>

#include "base/text.h"
#include "wps_presentation_scoring/package/namespaces.h"

namespace zedo::wps_presentation_scoring {

using formats::ZipFault;

// The pointers in `files` refer to entries of `zip`, so the map is filled only once `zip` sits in
// its final heap object. Moving a PptxPackage hands over the unique_ptr and leaves these pointers
// valid.
struct PptxPackage::Archive {
    formats::ZipArchive zip;
    std::map<std::string, const formats::ZipMember*, std::less<>> files;
};

namespace {

// The reader's own wording of every container fault; details are filled in by the ZIP core.
formats::ZipMessages pptx_messages()
{
    formats::ZipMessages messages;
    // Several faults share one text, so a caller cannot tell size_mismatch from crc_mismatch, for
    // example, by the message alone.
    const std::pair<ZipFault, const char*> texts[] = {
        {ZipFault::file_missing, "PPTX file is missing: {path}"},
        {ZipFault::io_error, "invalid PPTX package: {detail}"},
        {ZipFault::end_record_missing, "invalid PPTX central directory"},
        {ZipFault::multi_disk, "multi-disk PPTX packages are not supported"},
        {ZipFault::zip64, "ZIP64 PPTX packages are not supported"},
        {ZipFault::central_directory_out_of_range, "invalid PPTX central directory"},
        {ZipFault::central_directory_too_large, "invalid PPTX central directory"},
        {ZipFault::central_header_truncated, "truncated PPTX central directory"},
        {ZipFault::central_header_invalid, "invalid PPTX central directory"},
        {ZipFault::central_directory_size_mismatch, "invalid PPTX central directory"},
        {ZipFault::name_undecodable, "invalid PPTX member filename: {detail}"},
        {ZipFault::too_many_members, "PPTX member count exceeds safety limit"},
        {ZipFault::local_layout, "invalid PPTX local member layout"},
        {ZipFault::local_header_truncated, "truncated PPTX local header"},
        {ZipFault::local_header_invalid, "invalid PPTX local header"},
        {ZipFault::header_mismatch, "central/local PPTX header mismatch"},
        {ZipFault::member_truncated, "truncated PPTX member"},
        {ZipFault::descriptor_invalid, "invalid PPTX data descriptor"},
        {ZipFault::data_after_member, "central/local PPTX header mismatch"},
        {ZipFault::encrypted, "unsupported ZIP general-purpose flags"},
        {ZipFault::unsupported_method, "unsupported PPTX compression method"},
        {ZipFault::duplicate_member, "duplicate normalized PPTX member: {name}"},
        {ZipFault::directory_has_data, "PPTX directory member contains data"},
        {ZipFault::member_too_large, "PPTX member exceeds safety limit: {name}"},
        {ZipFault::ratio_too_high, "PPTX compression ratio exceeds safety limit"},
        {ZipFault::total_too_large, "PPTX uncompressed size exceeds safety limit"},
        {ZipFault::file_directory_alias, "file/directory PPTX member alias"},
        {ZipFault::inflated_member_too_large, "PPTX uncompressed size exceeds safety limit"},
        {ZipFault::inflated_total_too_large, "PPTX uncompressed size exceeds safety limit"},
        {ZipFault::inflated_ratio_too_high, "PPTX compression ratio exceeds safety limit"},
        {ZipFault::trailing_deflate_data, "trailing DEFLATE data in PPTX member"},
        {ZipFault::invalid_deflate_stream, "invalid DEFLATE stream"},
        {ZipFault::truncated_deflate_stream, "truncated DEFLATE stream"},
        {ZipFault::read_failed, "cannot read PPTX member: {detail}"},
        {ZipFault::size_mismatch, "PPTX member checksum or size mismatch"},
        {ZipFault::crc_mismatch, "PPTX member checksum or size mismatch"},
    };
    for (const auto& [fault, text] : texts) {
        messages.set(fault, text);
    }
    // The callback throws instead of returning, which gives container faults the same exception
    // type as the reader's own checks.
    messages.raise = [](ZipFault, const std::string& message) { throw PptxPackageError(message); };
    return messages;
}

// The casts to unsigned rely on the constructor having refused values below 1; a negative limit
// would otherwise turn into a huge one. The member count is the one limit here that callers cannot
// change.
formats::ZipOptions pptx_zip_options(std::int64_t total, std::int64_t member, std::int64_t ratio)
{
    formats::ZipOptions options;
    options.limits.max_members = MAX_MEMBER_COUNT;
    options.limits.max_member_bytes = static_cast<std::uint64_t>(member);
    options.limits.max_total_bytes = static_cast<std::uint64_t>(total);
    options.limits.max_ratio = static_cast<std::uint64_t>(ratio);
    options.messages = pptx_messages();
    options.features = formats::ZipFeatureRule{};
    // A NUL in a name is refused by the part-name rule, with the reader's own message.
    options.refuse_nul_in_raw_name = false;
    // The name is checked first, so a refused name throws before an identity is derived from it.
    // The result of the check is not needed here.
    options.identity = [](std::string_view name) {
        checked_part_name(name, true);
        return member_identity(name);
    };
    return options;
}

// Canonicalising follows symbolic links and fails when nothing exists at the path, so one test
// covers a missing file and a non-regular one such as a directory. The message shows the absolute
// path because no canonical one may exist.
std::filesystem::path resolved_path(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) {
        absolute = path;
    }
    const std::filesystem::path canonical = std::filesystem::canonical(absolute, error);
    if (error || !std::filesystem::is_regular_file(canonical, error)) {
        throw PptxPackageError("PPTX file is missing: " + base::path_utf8(absolute));
    }
    return canonical;
}

bool ends_with_rels_any_case(std::string_view name)
{
    return name.size() >= 5 && base::to_lower(name.substr(name.size() - 5)) == ".rels";
}

// Expects a lower-cased type, which content_type() delivers because both type maps store lower
// case. The suffix test also takes in types such as "image/svg+xml", so an SVG picture is cached
// and parsed as XML too.
bool is_xml_content_type(std::string_view type)
{
    return type == "application/xml" || type == "text/xml" || (type.size() >= 4 && type.substr(type.size() - 4) == "+xml");
}

} // namespace

PptxPackage::PptxPackage(const std::filesystem::path& path, std::int64_t max_uncompressed_bytes,
                         std::int64_t max_member_bytes, std::int64_t max_compression_ratio)
    : m_max_uncompressed_bytes(max_uncompressed_bytes), m_max_member_bytes(max_member_bytes),
      m_max_compression_ratio(max_compression_ratio)
{
    // Testing the smallest of the three covers them all, and it happens before the file is
    // touched.
    if (std::min({max_uncompressed_bytes, max_member_bytes, max_compression_ratio}) < 1) {
        throw PptxPackageError("PPTX safety limits must be positive");
    }
    m_path = resolved_path(path);
    auto zip = formats::ZipArchive::open(
        m_path, pptx_zip_options(max_uncompressed_bytes, max_member_bytes, max_compression_ratio));
    m_archive = std::make_unique<Archive>(Archive{std::move(zip), {}});
    // Directories go to their own list and stay out of `files`, so has_part() answers false for
    // them. The map also sorts the names, and m_part_names takes over that order.
    for (const auto& entry : m_archive->zip.members()) {
        if (entry.is_directory()) {
            m_directory_names.push_back(entry.name);
        } else {
            m_archive->files.emplace(entry.name, &entry);
        }
    }
    for (const auto& [name, entry] : m_archive->files) {
        m_part_names.push_back(name);
    }
    // Checked before streaming, since a missing content-types member would otherwise reach the XML
    // parser as an empty string, and a missing "_rels/.rels" would read as an empty relationship
    // list.
    if (!has_part("[Content_Types].xml") || !has_part("_rels/.rels")) {
        throw PptxPackageError("PPTX package is missing required parts");
    }
    // The order matters: streaming fills the content-type maps, caching needs those to pick the
    // XML parts, and both relationship checks and discovery read only XML that is already cached.
    stream_all_members();
    cache_xml_parts();
    validate_relationship_parts();
    discover();
}

// These are defaulted here, where Archive is a complete type, because unique_ptr needs that to
// delete it. A moved-from package has a null archive and may only be destroyed or assigned to.
PptxPackage::~PptxPackage() = default;
PptxPackage::PptxPackage(PptxPackage&&) noexcept = default;
PptxPackage& PptxPackage::operator=(PptxPackage&&) noexcept = default;

bool PptxPackage::has_part(std::string_view part_name) const { return member(part_name) != nullptr; }

const formats::ZipMember* PptxPackage::member(std::string_view part_name) const
{
    const auto found = m_archive->files.find(part_name);
    return found == m_archive->files.end() ? nullptr : found->second;
}

void PptxPackage::stream_all_members()
{
    // Every member is inflated and CRC-checked once, in name order, under the running total of actual sizes.
    std::string content_types;
    std::uint64_t total = 0;
    for (const auto& [name, entry] : m_archive->files) {
        const bool keep = name == "[Content_Types].xml";
        // The sum so far is passed in as the starting point for the next member, so the total
        // limit applies across members and not to each alone. Only the content-types bytes are
        // kept; other chunks are dropped after the check.
        total += m_archive->zip.read(
            *entry,
            [&](std::string_view chunk) {
                if (keep) {
                    content_types.append(chunk);
                }
            },
            total);
    }
    m_actual_uncompressed_bytes = total;
    read_content_types(content_types);
    m_xml_cache.emplace("[Content_Types].xml", std::move(content_types));
}

void PptxPackage::cache_xml_parts()
{
    for (const auto& [name, entry] : m_archive->files) {
        // stream_all_members() has already stored [Content_Types].xml, so it is not inflated a
        // second time.
        if (m_xml_cache.count(name) != 0) {
            continue;
        }
        const auto type = content_type(name);
        const bool rels = ends_with_rels_any_case(name);
        // A relationships part needs its exact package type; a general XML type is not enough. One
        // with another type stays out of the cache, and read_xml() then refuses it as not XML.
        const bool xml = rels ? type == "application/vnd.openxmlformats-package.relationships+xml"
                              : type && is_xml_content_type(*type);
        if (xml) {
            m_xml_cache.emplace(name, m_archive->zip.read_all(*entry));
        }
    }
    // The parsed trees are thrown away; the pass exists so that malformed XML fails at opening and
    // not at a later read_xml().
    for (const auto& [name, bytes] : m_xml_cache) {
        parse_checked(name, bytes);
    }
}

formats::XmlDocument PptxPackage::parse_checked(std::string_view part_name, std::string_view bytes) const
{
    // Size and declarations are tested on the raw bytes before the parser runs. A part of exactly
    // 64 MiB (67108864 bytes) still passes; one byte more is refused.
    if (bytes.size() > static_cast<std::size_t>(MAX_XML_BYTES) || formats::has_doctype_or_entity(bytes)) {
        throw PptxPackageError("unsafe XML in " + std::string(part_name));
    }
    formats::XmlParseOptions options;
    options.max_bytes = static_cast<std::size_t>(MAX_XML_BYTES);
    options.namespace_aliases = xml_aliases();
    try {
        return formats::parse_xml(bytes, options);
    } catch (const formats::XmlError& error) {
        // The parser can also report a forbidden declaration itself; it gets the same wording as
        // the test above, so callers see one message for both.
        if (error.kind() == formats::XmlError::Kind::forbidden_declaration) {
            throw PptxPackageError("unsafe XML in " + std::string(part_name));
        }
        throw PptxPackageError("invalid XML in " + std::string(part_name) + ": " + error.what());
    }
}

std::optional<std::string> PptxPackage::read_part(std::string_view part_name) const
{
    // Called for its check alone: a malformed name raises, while a well-formed name without a
    // member gives nothing.
    checked_part_name(part_name, false);
    const auto* entry = member(part_name);
    if (entry == nullptr) {
        return std::nullopt;
    }
    if (const auto cached = m_xml_cache.find(part_name); cached != m_xml_cache.end()) {
        return cached->second;
    }
    return m_archive->zip.read_all(*entry);
}

std::optional<formats::XmlDocument> PptxPackage::read_xml(std::string_view part_name) const
{
    checked_part_name(part_name, false);
    if (member(part_name) == nullptr) {
        return std::nullopt;
    }
    const auto cached = m_xml_cache.find(part_name);
    // The member exists but was not typed as XML when the cache was built, so this raises instead
    // of returning nothing.
    if (cached == m_xml_cache.end()) {
        throw PptxPackageError("PPTX part is not XML: " + std::string(part_name));
    }
    return parse_checked(part_name, cached->second);
}

std::optional<std::string> PptxPackage::content_type(std::string_view part_name) const
{
    if (const auto found = m_override_types.find(part_name); found != m_override_types.end()) {
        return found->second;
    }
    std::string extension;
    // The name "_rels/.rels" has its only dot at the start of the last segment, which the general
    // rule below treats as no extension. This branch makes it find the "rels" default all the
    // same.
    if (ends_with_rels_any_case(part_name)) {
        extension = "rels";
    } else {
        const std::size_t slash = part_name.rfind('/');
        const std::string_view last = slash == std::string_view::npos ? part_name : part_name.substr(slash + 1);
        const std::size_t dot = last.rfind('.');
        // Only the last segment counts, so a dot in a folder name is ignored: "ppt/media.d/clip"
        // has no extension, while "ppt/slides/slide1.XML" gives "xml".
        if (dot == std::string_view::npos || dot == 0) {
            return std::nullopt;
        }
        extension = base::to_lower(last.substr(dot + 1));
    }
    if (const auto found = m_default_types.find(extension); found != m_default_types.end()) {
        return found->second;
    }
    return std::nullopt;
}

std::string PptxPackage::media_bytes(std::string_view part_name) const
{
    // Binary search needs m_media_parts sorted, which holds because collect_design_parts() copies
    // it from a std::set.
    if (!std::binary_search(m_media_parts.begin(), m_media_parts.end(), part_name)) {
        throw PptxPackageError("part is not discovered media: " + std::string(part_name));
    }
    // The dereference relies on discovery listing a media part only when its member exists.
    return *read_part(part_name);
}

} // namespace zedo::wps_presentation_scoring
