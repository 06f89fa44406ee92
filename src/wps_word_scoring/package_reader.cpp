/*
 * Opens a DOCX file as a zip archive and serves its parts as bytes, XML trees or relationship
 * maps. The constructor resolves the path and opens the archive once to collect the member names;
 * read_part checks a request against that set, then opens the archive again under the same limit
 * to fetch the bytes. xml builds on read_part, and relationships builds on xml. Absence travels up
 * these layers as an empty result, while zip and XML faults are turned into DocxPackageError, so a
 * caller can tell an absent part from a broken one.
 */
#include "wps_word_scoring/package_reader.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "base/paths.h"
#include "base/text.h"
#include "formats/zip_reader.h"
#include "wps_word_scoring/namespaces.h"
#include "wps_word_scoring/word_xml.h"

namespace zedo::wps_word_scoring {

using formats::ZipFault;

namespace {

bool starts_with_drive(std::string_view name)
{
    // std::isalpha is undefined for negative values, so a byte of a non-ASCII name has to be cast
    // to unsigned char first.
    return name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
}

formats::ZipOptions docx_zip_options(std::int64_t limit)
{
    formats::ZipOptions options;
    options.limits.max_members = 65535;
    // The limit must not be negative: the cast would turn -1 into the largest 64-bit value. The
    // same figure bounds both one member and the total.
    options.limits.max_total_bytes = static_cast<std::uint64_t>(limit);
    options.limits.max_member_bytes = static_cast<std::uint64_t>(limit);
    // The duplicate message names the normalised name, which the identity below is.
    options.messages.set(ZipFault::duplicate_member, "{name}");
    // Spellings that differ only in form, such as "word\document.xml" and "word/document.xml",
    // count as one member here and so as duplicates.
    options.identity = [](std::string_view name) { return normalise_docx_part_name(name); };
    return options;
}

formats::ZipArchive open_archive(const std::filesystem::path& path, std::int64_t limit)
{
    try {
        return formats::ZipArchive::open(path, docx_zip_options(limit));
    } catch (const formats::ZipError& error) {
        if (error.fault() == ZipFault::total_too_large || error.fault() == ZipFault::member_too_large) {
            throw DocxPackageError("DOCX uncompressed size exceeds safety limit");
        }
        if (error.fault() == ZipFault::duplicate_member) {
            // This relies on what() being just the member name, which the "{name}" template in
            // docx_zip_options provides; a wordier template would end up inside the name.
            throw DocxPackageError("duplicate DOCX part: " + normalise_docx_part_name(error.what()));
        }
        throw DocxPackageError(std::string("invalid DOCX package: ") + error.what());
    }
}

std::filesystem::path resolved_file(const std::filesystem::path& path)
{
    const std::filesystem::path resolved = base::_resolved(path);
    // The error_code overload keeps a failed status query from throwing a filesystem error; such a
    // failure, like a directory, is reported as a missing file.
    std::error_code error;
    if (!std::filesystem::is_regular_file(resolved, error)) {
        throw DocxPackageError("DOCX file is missing: " + base::path_utf8(resolved));
    }
    return resolved;
}

} // namespace

std::string normalise_docx_part_name(std::string_view name)
{
    std::string slashed(name);
    // Backslashes go first so that the checks below also see "\x" as absolute and "..\x" as
    // climbing. The error messages still quote the name as it was given.
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    if (slashed.empty() || slashed.front() == '/' || starts_with_drive(slashed)) {
        throw DocxPackageError("unsafe DOCX part name: " + base::repr_text(name));
    }
    const std::string normalised = base::normalise_relative(slashed);
    // Testing only the front is enough, since lexical normalisation moves any surplus ".." there:
    // "word/../../x" becomes "../x". A name like "..x" is accepted.
    if (normalised == ".." || normalised.rfind("../", 0) == 0) {
        throw DocxPackageError("unsafe DOCX part name: " + base::repr_text(name));
    }
    return normalised;
}

std::string docx_relationships_part_of(std::string_view part_name)
{
    // A name without a slash has an empty folder, so "document.xml" gives
    // "_rels/document.xml.rels".
    const std::size_t slash = part_name.rfind('/');
    const std::string_view folder = slash == std::string_view::npos ? std::string_view() : part_name.substr(0, slash + 1);
    const std::string_view file = slash == std::string_view::npos ? part_name : part_name.substr(slash + 1);
    return std::string(folder) + "_rels/" + std::string(file) + ".rels";
}

DocxPackage::DocxPackage(const std::filesystem::path& path, std::int64_t max_uncompressed_bytes)
    : m_path(resolved_file(path)), m_max_uncompressed_bytes(max_uncompressed_bytes)
{
    const formats::ZipArchive archive = open_archive(m_path, m_max_uncompressed_bytes);
    for (const formats::ZipMember& member : archive.members()) {
        m_part_names.insert(normalise_docx_part_name(member.name));
    }
}

std::optional<std::string> DocxPackage::read_part(std::string_view part_name) const
{
    // Normalising before the lookup means a refused name raises even though no such part exists,
    // instead of counting as absent.
    const std::string name = normalise_docx_part_name(part_name);
    if (m_part_names.count(name) == 0) {
        return std::nullopt;
    }
    try {
        const formats::ZipArchive archive = open_archive(m_path, m_max_uncompressed_bytes);
        const formats::ZipMember* member = archive.find(name);
        // The name was present at construction, so a miss here means the file on disk has changed
        // since; that is an error and not an absent part.
        if (member == nullptr) {
            throw base::ValueError("there is no item named " + base::repr_text(name) + " in the archive");
        }
        // DocxPackageError is itself a ValueError, so a failure of open_archive is also caught
        // below and gains the part name in front of its own message.
        return archive.read_all(*member);
    } catch (const base::ValueError& error) {
        throw DocxPackageError("cannot read DOCX part " + name + ": " + error.what());
    }
}

std::optional<formats::XmlDocument> DocxPackage::xml(std::string_view part_name) const
{
    const auto bytes = read_part(part_name);
    if (!bytes) {
        return std::nullopt;
    }
    try {
        return formats::parse_xml(*bytes);
    } catch (const formats::XmlError& error) {
        throw DocxPackageError("invalid XML in " + std::string(part_name) + ": " + error.what());
    }
}

base::Map DocxPackage::relationships(std::string_view part_name) const
{
    base::Map relationships;
    // The name is normalised before it is split, because docx_relationships_part_of looks for
    // forward slashes only.
    const auto document = xml(docx_relationships_part_of(normalise_docx_part_name(part_name)));
    if (!document) {
        return relationships;
    }
    for (const formats::XmlElement* item : wxml::children(&document->root(), ns::rel, "Relationship")) {
        const auto id = wxml::attr(item, "", "Id");
        base::Map record;
        record.set("type", wxml::attr(item, "", "Type").value_or(""));
        record.set("target", wxml::attr(item, "", "Target").value_or(""));
        record.set("target_mode", wxml::attr(item, "", "TargetMode").value_or("Internal"));
        // A relationship without an Id is filed under the null key.
        relationships.set(id ? base::Value(*id) : base::Value(), base::Value(std::move(record)));
    }
    return relationships;
}

} // namespace zedo::wps_word_scoring
