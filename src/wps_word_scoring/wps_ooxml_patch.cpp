#include "wps_word_scoring/wps_ooxml_patch.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <system_error>

#include "base/errors.h"
#include "base/hash.h"
#include "base/ids.h"
#include "base/paths.h"
#include "base/text.h"
#include "formats/zip_reader.h"
#include "formats/zip_writer.h"
#include "wps_word_scoring/value_numbers.h"

namespace zedo::wps_word_scoring {

namespace fs = std::filesystem;
using base::Value;
using base::ValueError;

namespace {

const char* const CASE_ALIAS = "OOXML patch contains a case alias";

std::string text_of(const Value* value)
{
    return value != nullptr && value->is_text() ? value->as_text() : std::string();
}

std::string read_whole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw base::FileSystemError("cannot read file: " + base::path_utf8(path), base::path_utf8(path));
    }
    return {std::istreambuf_iterator<char>(in), {}};
}

// Removes the temporary output on every way out; errors of that removal are ignored.
struct TemporaryFile {
    fs::path path;
    ~TemporaryFile()
    {
        std::error_code error;
        fs::remove(path, error);
    }
};

struct Patch {
    std::map<std::string, std::string> replacements;
    std::set<std::string> deletions;
    std::set<std::string> lowered;
};

Patch checked_patch(const fs::path& patch_root, const Value& manifest)
{
    Patch patch;
    for (const Value& entry : sequence_items(manifest.get("replace"))) {
        const std::string name = ooxml_member_name(text_of(entry.get("path")));
        if (!patch.lowered.insert(base::to_lower(name)).second) {
            throw ValueError(CASE_ALIAS);
        }
        const Value* payload_name = entry.get("payload");
        fs::path payload;
        try {
            payload = base::_resolved(patch_root / base::utf8_path(ooxml_member_name(text_of(payload_name))).make_preferred());
        } catch (const ValueError&) {
            throw ValueError("answer patch payload is missing or unsafe");
        }
        std::error_code error;
        if (!base::_is_within(patch_root, payload) || !fs::is_regular_file(payload, error)) {
            throw ValueError("answer patch payload is missing or unsafe");
        }
        std::string bytes = read_whole(payload);
        const Value* size = entry.get("size");
        const auto declared = size != nullptr ? to_float(*size) : std::optional<double>(-1.0);
        if (!declared || static_cast<double>(bytes.size()) != std::trunc(*declared)) {
            throw ValueError("OOXML patch payload size mismatch");
        }
        if (base::sha256_hex(bytes) != base::to_lower(text_of(entry.get("sha256")))) {
            throw ValueError("OOXML patch payload SHA-256 mismatch");
        }
        patch.replacements[name] = std::move(bytes);
    }
    for (const Value& entry : sequence_items(manifest.get("delete"))) {
        const std::string name = ooxml_member_name(entry.is_text() ? entry.as_text() : std::string());
        if (!patch.lowered.insert(base::to_lower(name)).second) {
            throw ValueError(CASE_ALIAS);
        }
        patch.deletions.insert(name);
    }
    return patch;
}

// File members by normalised name, refusing two names that differ only in letter case.
std::vector<std::pair<std::string, const formats::ZipMember*>> source_members(const formats::ZipArchive& archive,
                                                                              const Patch& patch)
{
    std::vector<std::pair<std::string, const formats::ZipMember*>> members;
    std::map<std::string, std::string> by_lower;
    for (const formats::ZipMember& member : archive.members()) {
        if (member.is_directory()) {
            continue;
        }
        const std::string name = ooxml_member_name(member.name);
        if (!by_lower.emplace(base::to_lower(name), name).second) {
            throw ValueError("OOXML source contains a case alias");
        }
        members.emplace_back(name, &member);
    }
    auto check = [&](const std::string& name) {
        const auto found = by_lower.find(base::to_lower(name));
        if (found != by_lower.end() && found->second != name) {
            throw ValueError(CASE_ALIAS);
        }
    };
    for (const auto& [name, bytes] : patch.replacements) {
        check(name);
    }
    for (const std::string& name : patch.deletions) {
        check(name);
    }
    return members;
}

void write_patched(const formats::ZipArchive& archive, Patch& patch, const fs::path& output)
{
    const auto members = source_members(archive, patch);
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    formats::ZipWriter writer(out);
    std::optional<formats::ZipEntryMetadata> template_metadata;
    for (const auto& [name, member] : members) {
        if (patch.deletions.count(name) > 0) {
            if (!template_metadata) {
                template_metadata = formats::ZipEntryMetadata::from_member(*member);
            }
            continue;
        }
        const auto replacement = patch.replacements.find(name);
        if (replacement != patch.replacements.end()) {
            writer.add(name, replacement->second, formats::ZipEntryMetadata::from_member(*member));
            patch.replacements.erase(replacement);
        } else {
            writer.add(name, archive.read_all(*member), formats::ZipEntryMetadata::from_member(*member));
        }
    }
    if (!template_metadata && !members.empty()) {
        template_metadata = formats::ZipEntryMetadata::from_member(*members.back().second);
    }
    // What the package did not have is appended in code-point order of the names.
    for (const auto& [name, bytes] : patch.replacements) {
        formats::ZipEntryMetadata metadata = template_metadata.value_or(formats::ZipEntryMetadata{});
        metadata.comment.clear();
        writer.add(name, bytes, metadata);
    }
    writer.finish(archive.comment());
    out.close();
    if (!out) {
        throw base::FileSystemError("cannot write patched package: " + base::path_utf8(output), base::path_utf8(output));
    }
}

} // namespace

std::string ooxml_member_name(std::string_view name)
{
    if (name.empty() || name.find('\0') != std::string_view::npos) {
        throw ValueError("unsafe OOXML entry name");
    }
    std::string slashed(name);
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    const bool drive = slashed.size() >= 2 && slashed[1] == ':' && std::isalpha(static_cast<unsigned char>(slashed[0]));
    if (drive || slashed.front() == '/') {
        throw ValueError("unsafe OOXML entry name: " + std::string(name));
    }
    const std::string normalised = base::normalise_relative(slashed);
    if (normalised.empty() || normalised == "." || normalised == ".." || normalised.rfind("../", 0) == 0) {
        throw ValueError("unsafe OOXML entry name: " + std::string(name));
    }
    return normalised;
}

std::string _archive_content_sha256(const fs::path& path)
{
    const formats::ZipArchive archive = formats::ZipArchive::open(path, formats::ZipOptions{});
    std::vector<std::pair<std::string, std::string>> digests;
    for (const formats::ZipMember& member : archive.members()) {
        if (!member.is_directory()) {
            digests.emplace_back(ooxml_member_name(member.name), base::sha256_hex(archive.read_all(member)));
        }
    }
    std::stable_sort(digests.begin(), digests.end(),
                     [](const auto& first, const auto& second) { return first.first < second.first; });
    base::Sha256 digest;
    for (const auto& [name, hex] : digests) {
        digest.update(name);
        digest.update(hex);
    }
    return digest.hexdigest();
}

std::string apply_ooxml_patch(const fs::path& candidate_path, const fs::path& patch_root, const Value& manifest)
{
    const fs::path candidate = base::_resolved(candidate_path);
    const fs::path root = base::_resolved(patch_root);
    std::error_code error;
    if (!fs::is_regular_file(candidate, error)) {
        throw ValueError("OOXML candidate file is missing");
    }
    const Value* schema = manifest.is_map() ? manifest.get("schema_version") : nullptr;
    if (schema == nullptr || schema->is_bool() || !base::loose_equal(*schema, Value(1))) {
        throw ValueError("unsupported OOXML patch schema");
    }
    const std::string source_sha = base::to_lower(text_of(manifest.get("candidate_sha256")));
    if (source_sha.size() != 64 || source_sha != base::sha256_file_hex(candidate)) {
        throw ValueError("OOXML patch source SHA-256 mismatch");
    }
    Patch patch = checked_patch(root, manifest);
    const TemporaryFile temporary{
        candidate.parent_path() /
        std::filesystem::u8path(base::concat(".", base::path_utf8(candidate.filename()), ".", base::uuid4_hex(), ".tmp"))};
    { std::ofstream(temporary.path, std::ios::binary); }
    write_patched(formats::ZipArchive::open(candidate, formats::ZipOptions{}), patch, temporary.path);
    const std::string content = base::to_lower(text_of(manifest.get("answer_content_sha256")));
    const std::string file_sha = base::sha256_file_hex(temporary.path);
    if (!content.empty()) {
        if (content.size() != 64 || content != _archive_content_sha256(temporary.path)) {
            throw ValueError("OOXML patch output content SHA-256 mismatch");
        }
    } else {
        const std::string answer = base::to_lower(text_of(manifest.get("answer_sha256")));
        if (answer.size() != 64 || answer != file_sha) {
            throw ValueError("OOXML patch output SHA-256 mismatch");
        }
    }
    fs::rename(temporary.path, candidate);
    return file_sha;
}

} // namespace zedo::wps_word_scoring
