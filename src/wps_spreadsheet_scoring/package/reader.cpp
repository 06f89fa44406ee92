#include "wps_spreadsheet_scoring/package/reader.h"
#include "base/paths.h"

#include "base/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <numeric>
#include <vector>

#include "formats/zip_reader.h"
#include "wps_spreadsheet_scoring/package/member_reads.h"
#include "wps_spreadsheet_scoring/package/namespaces.h"
#include "wps_spreadsheet_scoring/package/xml_check.h"

namespace zedo::wps_spreadsheet_scoring {

namespace {

using formats::ZipFault;

std::string ascii_lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return out;
}


formats::ZipMessages xlsx_messages()
{
    formats::ZipMessages messages;
    const std::pair<ZipFault, const char*> texts[] = {
        {ZipFault::file_missing, "XLSX file is missing: {path}"},
        {ZipFault::io_error, "invalid XLSX package: {detail}"},
        {ZipFault::end_record_missing, "invalid XLSX central directory"},
        {ZipFault::multi_disk, "multi-disk XLSX packages are not supported"},
        {ZipFault::zip64, "ZIP64 XLSX packages are not supported"},
        {ZipFault::central_directory_out_of_range, "invalid XLSX central directory"},
        {ZipFault::central_directory_too_large, "invalid XLSX central directory"},
        {ZipFault::central_header_truncated, "invalid XLSX central directory"},
        {ZipFault::central_header_invalid, "invalid XLSX central directory"},
        {ZipFault::central_directory_size_mismatch, "invalid XLSX central directory"},
        {ZipFault::name_has_nul, "unsafe XLSX part name contains NUL"},
        {ZipFault::name_undecodable, "invalid XLSX member filename: {detail}"},
        {ZipFault::too_many_members, "XLSX member count exceeds safety limit"},
        {ZipFault::local_layout, "invalid XLSX local member layout"},
        {ZipFault::local_header_truncated, "truncated XLSX local header: {name}"},
        {ZipFault::local_header_invalid, "invalid XLSX local header: {name}"},
        {ZipFault::header_mismatch, "central/local XLSX header mismatch: {name}"},
        {ZipFault::member_truncated, "truncated XLSX member: {name}"},
        {ZipFault::descriptor_invalid, "invalid XLSX data descriptor: {name}"},
        {ZipFault::data_after_member, "unexpected data after XLSX member: {name}"},
        {ZipFault::encrypted, "encrypted XLSX members are not supported"},
        {ZipFault::unsupported_method, "unsupported XLSX compression method"},
        {ZipFault::duplicate_member, "duplicate normalized XLSX member: {name}"},
        {ZipFault::directory_has_data, "XLSX directory member contains data: {name}"},
        {ZipFault::member_too_large, "XLSX member exceeds safety limit: {name}"},
        {ZipFault::total_too_large, "XLSX uncompressed size exceeds safety limit"},
        {ZipFault::file_directory_alias, "file/directory XLSX member alias: {identity}"},
        {ZipFault::inflated_member_too_large, "XLSX member exceeds safety limit: {name}"},
        {ZipFault::inflated_total_too_large, "XLSX uncompressed size exceeds safety limit"},
        {ZipFault::trailing_deflate_data, "trailing DEFLATE data in XLSX member: {name}"},
        {ZipFault::invalid_deflate_stream, "invalid DEFLATE stream in XLSX member: {name}"},
        {ZipFault::truncated_deflate_stream, "truncated DEFLATE stream in XLSX member: {name}"},
        {ZipFault::read_failed, "cannot read XLSX part {name}: {detail}"},
        {ZipFault::size_mismatch, "XLSX member size declaration mismatch: {name}"},
        {ZipFault::crc_mismatch, "XLSX CRC check failed: {name}"},
    };
    for (const auto& [fault, text] : texts) {
        messages.set(fault, text);
    }
    messages.raise = [](ZipFault, const std::string& message) { throw XlsxPackageError(message); };
    return messages;
}

formats::ZipOptions xlsx_zip_options(std::uint64_t max_bytes)
{
    formats::ZipOptions options;
    options.limits.max_members = MAX_MEMBER_COUNT;
    options.limits.max_member_bytes = max_bytes;
    options.limits.max_total_bytes = max_bytes;
    options.limits.max_ratio = std::nullopt;
    // The largest directory 4096 records can fill, so the directory itself is never refused by size.
    options.limits.max_central_directory_bytes = std::uint64_t{MAX_MEMBER_COUNT} * (46 + 3 * 65535);
    options.messages = xlsx_messages();
    options.features = std::nullopt;
    options.parse_extra_records = false;
    options.refuse_nul_in_raw_name = true;
    options.identity = [](std::string_view name) {
        check_member_name(name, true);
        return member_identity(name);
    };
    return options;
}

// One member to read: what it counts after the declared sizes before it, and where its bytes are kept when it
// is an XML part; then what the read found.
struct MemberJob {
    const formats::ZipMember* member = nullptr;
    std::uint64_t counted_before = 0;
    std::string* bytes = nullptr;
    std::uint64_t size = 0;
    PartCheck check;
    std::exception_ptr failure;
};

// Inflated bytes below which the members are read on the calling thread alone; the most threads used; and
// about how many bytes of members may be in work at once.
constexpr std::uint64_t MIN_SHARED_BYTES = 128 * 1024;
constexpr std::uint64_t MAX_WORKERS = 6;
constexpr std::uint64_t IN_FLIGHT_BYTES = 768 * 1024;

// Reads and checks every job, largest first, on the calling thread and on a few workers of the pool, all done
// before it returns. Each job is touched by the one thread that claimed it; a job's failure is kept in the job.
void run_member_jobs(const formats::ZipArchive& archive, std::vector<MemberJob>& jobs)
{
    std::vector<std::size_t> order(jobs.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return jobs[a].member->compressed_size > jobs[b].member->compressed_size;
    });
    std::atomic<std::size_t> next{0};
    // The index of the first member in name order known to fail; members after it are never judged.
    std::atomic<std::size_t> first_failure{jobs.size()};
    const auto work = [&] {
        for (std::size_t claimed = next++; claimed < order.size(); claimed = next++) {
            const std::size_t index = order[claimed];
            if (index > first_failure.load()) {
                continue;
            }
            MemberJob& job = jobs[index];
            try {
                MemberRead read = read_member(archive, *job.member, job.counted_before);
                job.size = read.size;
                if (job.bytes != nullptr) {
                    *job.bytes = std::move(read.bytes);
                    job.check = check_part(*job.bytes);
                }
            } catch (...) {
                job.failure = std::current_exception();
                std::size_t known = first_failure.load();
                while (index < known && !first_failure.compare_exchange_weak(known, index)) {
                }
            }
        }
    };
    // About one thread per largest member's worth of bytes, as no member is split, and no more than keep about
    // IN_FLIGHT_BYTES of members in work at once, as each check in flight holds state in proportion to its
    // part; a small package is read on the calling thread alone, as handing out its members costs more than
    // they take.
    std::uint64_t total = 0;
    std::uint64_t largest = 1;
    for (const MemberJob& job : jobs) {
        total += job.member->uncompressed_size;
        largest = std::max(largest, job.member->uncompressed_size);
    }
    const std::size_t wanted =
        total < MIN_SHARED_BYTES
            ? 1
            : static_cast<std::size_t>(std::min<std::uint64_t>(
                  {(total + largest - 1) / largest, std::max<std::uint64_t>(2, IN_FLIGHT_BYTES / largest), MAX_WORKERS}));
    base::run_on_workers(wanted, work);
}

} // namespace

const std::map<std::string, std::string, std::less<>>& namespaces()
{
    static const std::map<std::string, std::string, std::less<>> table = {
        {"main", std::string(NS_MAIN)}, {"rel", std::string(NS_PACKAGE_REL)},
        {"r", std::string(NS_REL)},     {"a", std::string(NS_A)},
        {"c", std::string(NS_C)},       {"xdr", std::string(NS_XDR)},
        {"pic", std::string(NS_PIC)}};
    return table;
}

XlsxPackage::XlsxPackage(const std::filesystem::path& path, std::uint64_t max_uncompressed_bytes)
    : m_max_bytes(max_uncompressed_bytes)
{
    std::error_code error;
    m_path = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
    if (error) {
        m_path = std::filesystem::absolute(path, error);
    }
    if (max_uncompressed_bytes < 1) {
        throw XlsxPackageError("XLSX uncompressed size limit must be positive");
    }
    if (!std::filesystem::is_regular_file(m_path, error)) {
        throw XlsxPackageError("XLSX file is missing: " + base::path_utf8(m_path));
    }
    open_archive();
    parse_xml_parts(read_members());
    load_content_types();
    validate_graph();
}

XlsxPackage::~XlsxPackage() = default;
XlsxPackage::XlsxPackage(XlsxPackage&&) noexcept = default;
XlsxPackage& XlsxPackage::operator=(XlsxPackage&&) noexcept = default;

void XlsxPackage::open_archive()
{
    try {
        m_archive =
            std::make_unique<formats::ZipArchive>(formats::ZipArchive::open(m_path, xlsx_zip_options(m_max_bytes)));
    } catch (const XlsxPackageError&) {
        throw;
    } catch (const base::FileSystemError& error) {
        throw XlsxPackageError(std::string("invalid XLSX package: ") + error.what());
    }
    for (const formats::ZipMember& member : m_archive->members()) {
        if (member.is_directory()) {
            m_directory_names.insert(member.name.substr(0, member.name.size() - 1));
        } else {
            m_part_names.insert(member.name);
        }
    }
    std::vector<std::string> missing;
    for (const char* required : {"[Content_Types].xml", "_rels/.rels"}) {
        if (!m_part_names.contains(required)) {
            missing.emplace_back(required);
        }
    }
    if (!missing.empty()) {
        std::sort(missing.begin(), missing.end());
        std::string joined;
        for (const auto& name : missing) {
            joined += (joined.empty() ? "" : ", ") + name;
        }
        throw XlsxPackageError("XLSX package is missing required parts: " + joined);
    }
}

std::map<std::string, PartCheck, std::less<>> XlsxPackage::read_members()
{
    // Members are counted in name order, each after those before it, and the first one that breaks a limit is
    // the one reported. A member that is read whole has exactly its declared size (any other size is refused),
    // so when every member before it passed, the bytes counted before it are the declared sizes before it.
    // That lets every member be read and checked on its own, concurrently, counting the declared sizes before
    // it: judged in name order afterwards, the first failure is the one the sequential read meets, because
    // every member before it passed with the count it would have had there. A failure's later members are
    // never judged, so workers skip them. Each XML part is checked by the worker that inflated it, while its
    // bytes are fresh in the cache; the checks never throw and are judged after every read passed.
    std::vector<MemberJob> jobs;
    jobs.reserve(m_part_names.size());
    std::uint64_t declared_before = 0;
    for (const std::string& name : m_part_names) {
        const formats::ZipMember* member = m_archive->find(name);
        // Kept XML bytes get their map node up front, so workers fill distinct, stable strings and the map
        // itself is not changed while they run.
        std::string* bytes = is_xml_part(name) ? &m_xml_bytes[name] : nullptr;
        MemberJob& job = jobs.emplace_back();
        job.member = member;
        job.counted_before = declared_before;
        job.bytes = bytes;
        declared_before += member->uncompressed_size;
    }
    run_member_jobs(*m_archive, jobs);
    std::map<std::string, PartCheck, std::less<>> checks;
    for (MemberJob& job : jobs) {
        if (job.failure) {
            std::rethrow_exception(job.failure);
        }
        m_actual_bytes += job.size;
        if (job.bytes != nullptr) {
            checks.emplace(job.member->name, std::move(job.check));
        }
    }
    return checks;
}

void XlsxPackage::parse_xml_parts(std::map<std::string, PartCheck, std::less<>> checks)
{
    // The streaming pass without a tree screened every part and indexed the cell table of each worksheet on
    // the way; the model parses each part it reads once more with the shared reader, worksheets without their
    // cells. A part the pass refuses goes to that reader, so the error and its message are its own; parts are
    // judged in name order, so the first refused part is the one reported.
    for (const auto& [name, bytes] : m_xml_bytes) {
        auto found = checks.find(name);
        PartCheck check = found != checks.end() ? std::move(found->second) : check_part(bytes);
        if (check.failure) {
            std::rethrow_exception(check.failure);
        }
        if (!check.passed) {
            static_cast<void>(parse(name, bytes));
            continue;
        }
        if (check.index) {
            m_sheet_indexes.emplace(name, std::move(*check.index));
        }
        if (check.strings) {
            m_string_texts.emplace(name, std::move(*check.strings));
        }
    }
}

const SheetIndex* XlsxPackage::sheet_index(std::string_view part_name) const
{
    const auto found = m_sheet_indexes.find(part_name);
    return found != m_sheet_indexes.end() ? &found->second : nullptr;
}

const base::Value* XlsxPackage::shared_string_texts(std::string_view part_name) const
{
    const auto found = m_string_texts.find(part_name);
    return found != m_string_texts.end() ? &found->second : nullptr;
}

std::string_view XlsxPackage::xml_bytes(std::string_view part_name) const
{
    const auto found = m_xml_bytes.find(part_name);
    return found != m_xml_bytes.end() ? std::string_view(found->second) : std::string_view();
}

std::optional<formats::XmlDocument> XlsxPackage::xml_without_cells(std::string_view part_name) const
{
    const SheetIndex* index = sheet_index(part_name);
    if (index == nullptr || !index->content || index->content->size == 0) {
        return xml(part_name);
    }
    const std::string_view bytes = xml_bytes(part_name);
    const ByteSpan content = *index->content;
    std::string rest;
    rest.reserve(bytes.size() - content.size);
    rest.append(bytes.substr(0, content.begin));
    rest.append(bytes.substr(content.begin + content.size));
    return parse(part_name, rest);
}

formats::XmlDocument XlsxPackage::parse_fragment(std::string_view part_name, std::string_view bytes) const
{
    return parse(part_name, bytes);
}

formats::XmlDocument XlsxPackage::parse(std::string_view part_name, std::string_view bytes) const
{
    const std::string name(part_name);
    if (bytes.size() > MAX_XML_BYTES) {
        throw XlsxPackageError("XML part exceeds safety limit: " + name);
    }
    if (formats::has_doctype_or_entity(bytes)) {
        throw XlsxPackageError("forbidden XML DOCTYPE or entity declaration in " + name);
    }
    formats::XmlParseOptions options;
    options.max_bytes = MAX_XML_BYTES;
    options.max_depth = MAX_XML_DEPTH;
    options.namespace_aliases = strict_namespace_aliases();
    try {
        return formats::parse_xml(bytes, options);
    } catch (const formats::XmlError& error) {
        if (error.kind() == formats::XmlError::Kind::forbidden_declaration) {
            throw XlsxPackageError("forbidden XML DOCTYPE or entity declaration in " + name);
        }
        throw XlsxPackageError("invalid XML in " + name + ": " + error.what());
    }
}

const formats::ZipMember* XlsxPackage::file_member(std::string_view part_name) const
{
    check_member_name(part_name, false);
    const formats::ZipMember* member = m_archive->find(part_name);
    return (member != nullptr && !member->is_directory()) ? member : nullptr;
}

std::optional<std::string> XlsxPackage::content_type(std::string_view part_name) const
{
    check_member_name(part_name, false);
    if (const auto found = m_override_types.find(part_name); found != m_override_types.end()) {
        return found->second;
    }
    const std::string_view file = part_name.substr(part_name.rfind('/') + 1);
    const auto dot = file.rfind('.');
    if (dot != std::string_view::npos) {
        if (const auto found = m_default_types.find(ascii_lower(file.substr(dot + 1)));
            found != m_default_types.end()) {
            return found->second;
        }
    }
    return std::nullopt;
}

std::optional<std::string> XlsxPackage::read_part(std::string_view part_name) const
{
    const formats::ZipMember* member = file_member(part_name);
    if (member == nullptr) {
        return std::nullopt;
    }
    if (const auto kept = m_xml_bytes.find(part_name); kept != m_xml_bytes.end()) {
        return kept->second;
    }
    return m_archive->read_all(*member);
}

std::optional<formats::XmlDocument> XlsxPackage::xml(std::string_view part_name) const
{
    if (file_member(part_name) == nullptr) {
        return std::nullopt;
    }
    const auto kept = m_xml_bytes.find(part_name);
    if (kept == m_xml_bytes.end()) {
        return parse(part_name, *read_part(part_name));
    }
    return parse(part_name, kept->second);
}

std::string XlsxPackage::qualified(std::string_view prefix, std::string_view local_name)
{
    const auto found = namespaces().find(prefix);
    if (found == namespaces().end()) {
        throw base::KeyError(std::string(prefix));
    }
    return "{" + found->second + "}" + std::string(local_name);
}

std::optional<std::string> XlsxPackage::relationship_type_kind(const base::Value& type)
{
    if (!type.is_text()) {
        return std::nullopt;
    }
    const std::string& text = type.as_text();
    for (std::string_view base : {OFFICE_REL_TYPE_BASE, OFFICE_REL_TYPE_BASE_STRICT}) {
        if (text.starts_with(base)) {
            const std::string rest = text.substr(base.size());
            if (!rest.empty() && rest.find('/') == std::string::npos) {
                return rest;
            }
        }
    }
    return std::nullopt;
}

} // namespace zedo::wps_spreadsheet_scoring
