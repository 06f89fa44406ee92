/*
 * Decides whether the WPP.zip beside a candidate presentation holds a matching WPP.pptx and the
 * one video that the candidate declares. evaluate_candidate_artifact first validates the rule,
 * then reports a missing archive as incomplete, and otherwise runs inspect, whose exceptions
 * become a wrong result with the message attached. inspect goes from cheap to costly: links,
 * archive limits, member names, then the content of both files. The three aspects a rule can
 * select differ in their fixed expected value, while the inspection behind them is the same.
 */
#include "wps_presentation_scoring/rules/artifacts.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "base/codepage.h"
#include "base/errors.h"
#include "base/hash.h"
#include "base/paths.h"
#include "base/text.h"
#include "formats/zip_reader.h"
#include "platform/data_folders.h"
#include "wps_presentation_scoring/model/presentation_model.h"

namespace zedo::wps_presentation_scoring {

namespace fs = std::filesystem;

namespace {

// Returns references to function statics, so the result stays valid after the call. An unknown
// aspect would get the media value, which is why the caller checks the aspect first.
const base::Value& fixed_expected(const std::string& aspect)
{
    static const base::Value archive(true);
    static const base::Value presentation("WPP.pptx");
    static const base::Value media(".mp4");
    return aspect == "archive_valid" ? archive : aspect == "presentation_member" ? presentation : media;
}

[[noreturn]] void refuse(const std::string& message) { throw base::ValueError(message); }

// Key for comparing names. NFKC folds compatibility forms, such as full-width letters, into plain
// ones and casefold removes case, so "WPP.PPTX" and "wpp.pptx" count as the same name.
std::string name_identity(std::string_view name) { return base::casefold(base::nfkc(name)); }

// Accepts relative names with forward slashes. A colon in second place is refused as a drive
// prefix, and a trailing slash as well, which rules out directory entries.
bool safe_member_name(const std::string& name)
{
    if (name.empty() || name.find('\0') != std::string::npos || name.find('\\') != std::string::npos ||
        name.front() == '/' || name.back() == '/' || (name.size() >= 2 && name[1] == ':')) {
        return false;
    }
    for (std::size_t start = 0; start <= name.size();) {
        // find returns npos for the last segment, and min clamps that to the end of the name. For
        // "a//b" the segments are "a" and then an empty one, which is refused.
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string segment = name.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool ends_with_mp4(const std::string& name)
{
    // The length test guards the unsigned subtraction: for a name of three characters it would
    // wrap round and substr would throw.
    return name.size() >= 4 && base::casefold(name.substr(name.size() - 4)) == ".mp4";
}

// Hands the reader the same limits and name identity that check_members applies later. The
// messages use the same wording too, so a fault reads alike whichever of the two finds it.
formats::ZipOptions archive_options()
{
    formats::ZipOptions options;
    options.limits.max_members = ARTIFACT_MAX_MEMBERS;
    options.limits.max_member_bytes = ARTIFACT_MAX_MEMBER_SIZE;
    options.limits.max_total_bytes = ARTIFACT_MAX_TOTAL_SIZE;
    options.identity = [](std::string_view name) { return name_identity(name); };
    using formats::ZipFault;
    options.messages.set(ZipFault::too_many_members, "archive member count is outside its limit")
        .set(ZipFault::duplicate_member, "archive contains duplicate or case-alias names")
        .set(ZipFault::file_directory_alias, "archive contains duplicate or case-alias names")
        .set(ZipFault::encrypted, "encrypted archive members are not allowed")
        .set(ZipFault::unsupported_method, "unsupported archive compression method")
        .set(ZipFault::member_too_large, "archive member exceeds size limit")
        .set(ZipFault::inflated_member_too_large, "archive member exceeds size limit")
        .set(ZipFault::total_too_large, "archive exceeds total size limit")
        .set(ZipFault::inflated_total_too_large, "archive exceeds total size limit")
        .set(ZipFault::crc_mismatch, "archive CRC validation failed");
    return options;
}

// The member checks in archive order: names, encryption, method, sizes and ratio.
void check_members(const formats::ZipArchive& archive)
{
    const auto& members = archive.members();
    if (members.empty() || members.size() > ARTIFACT_MAX_MEMBERS) {
        refuse("archive member count is outside its limit");
    }
    std::vector<std::string> identities;
    // Duplicates are looked for across the whole archive before the other member checks start. The
    // linear search stays affordable because the member count was capped just above.
    for (const auto& member : members) {
        const std::string identity = name_identity(member.name);
        if (std::find(identities.begin(), identities.end(), identity) != identities.end()) {
            refuse("archive contains duplicate or case-alias names");
        }
        identities.push_back(identity);
    }
    std::uint64_t total = 0;
    for (const auto& member : members) {
        if (!safe_member_name(member.name)) {
            refuse("archive contains an unsafe member name");
        }
        // Bit 0 of the ZIP flags marks an encrypted member; methods 0 and 8 below are stored and
        // deflate.
        if ((member.flags & 1u) != 0) {
            refuse("encrypted archive members are not allowed");
        }
        if (member.method != 0 && member.method != 8) {
            refuse("unsupported archive compression method");
        }
        if (member.uncompressed_size > ARTIFACT_MAX_MEMBER_SIZE) {
            refuse("archive member exceeds size limit");
        }
        // Testing the sum after each addition keeps it from running away: a step adds at most one
        // member size that has passed its own limit.
        total += member.uncompressed_size;
        if (total > ARTIFACT_MAX_TOTAL_SIZE) {
            refuse("archive exceeds total size limit");
        }
        // Small members are exempt from the ratio test. A compressed size of 0 is raised to 1, so
        // the ratio has a divisor other than zero.
        if (member.uncompressed_size > ARTIFACT_RATIO_THRESHOLD &&
            formats::exceeds_ratio(member.uncompressed_size, std::max<std::uint64_t>(member.compressed_size, 1),
                                   ARTIFACT_MAX_RATIO)) {
            refuse("archive compression ratio exceeds limit");
        }
    }
}

std::string percent_decoded(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both hex digits must exist, so "%41" becomes "A" while "%4" and "%zz" are copied as they
        // are. The casts matter because isxdigit is undefined for negative char values.
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The Windows base name of a playback source: decoded, without fragment and query.
std::string source_file_name(const std::string& source)
{
    // Decoding runs first, so an encoded slash counts as a separator below.
    // "media/My%20Clip.mp4?x=1#t" becomes "media/My Clip.mp4?x=1#t", loses "#t", then "?x=1", then
    // the folder, and ends as "My Clip.mp4".
    std::string name = percent_decoded(source);
    name = name.substr(0, name.find('#'));
    name = name.substr(0, name.find('?'));
    const auto cut = name.find_last_of("/\\");
    name = cut == std::string::npos ? name : name.substr(cut + 1);
    if (name.size() >= 2 && name[1] == ':') {
        name = name.substr(2);
    }
    return name;
}

// Gathers the video sources of the shapes on the slides and merges names with the same identity,
// keeping the first spelling. Two shapes playing "Clip.mp4" and "clip.MP4" count as one video;
// none at all is refused just like two.
std::string declared_video(const PresentationModel& model)
{
    std::vector<std::string> names;
    std::vector<std::string> identities;
    for (const auto& slide : model.root().get("slides").items()) {
        for (const auto& shape : slide.node()->get("shapes").items()) {
            const NodePtr playback = shape.node()->get("playback").node();
            if (!playback || !text_is(playback->value("kind"), "video") || !playback->value("source").is_text() ||
                playback->value("source").as_text().empty()) {
                continue;
            }
            const std::string name = source_file_name(playback->value("source").as_text());
            if (std::find(identities.begin(), identities.end(), name_identity(name)) == identities.end()) {
                identities.push_back(name_identity(name));
                names.push_back(name);
            }
        }
    }
    if (names.size() != 1) {
        refuse("candidate presentation must declare exactly one video source");
    }
    return names.front();
}

// The name of a member as its maker wrote it: names stored without the UTF-8 flag are often GBK.
std::string member_display_name(const formats::ZipMember& member)
{
    try {
        // Encoding to cp437 gets back the raw bytes that the name was read from, and these are
        // then read as GBK. If either step throws ValueError, the name is used as it stands. Plain
        // ASCII names come out unchanged.
        return base::decode_bytes(base::encode_text(member.name, "cp437"), "gbk");
    } catch (const base::ValueError&) {
        return member.name;
    }
}

class TemporaryFolder {
public:
    TemporaryFolder() : m_path(platform::create_scratch_folder("wps-presentation-artifact-")) {}
    ~TemporaryFolder()
    {
        // The error code form of remove_all is used because an exception must not leave a
        // destructor. Copying is disabled so that two objects do not own the same folder.
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

void write_file(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing here brings out write errors while they can still be reported; a failed open also
    // ends up in this test. Binary mode keeps Windows from altering line ends in the data.
    if (!out.flush()) {
        throw base::FileSystemError("cannot write " + base::path_utf8(path), base::path_utf8(path));
    }
}

// Applied to the declared name before it becomes part of a path. Separators need no test here,
// since source_file_name has already cut at the last one.
bool plain_file_name(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('\0') == std::string::npos;
}

// Returns normally when the archive matches and throws otherwise. The candidate itself is not
// parsed until the archive has passed its structural checks.
void inspect(const fs::path& candidate, const fs::path& archive_path)
{
    const fs::path folder = archive_path.parent_path();
    if (base::is_reparse_point(archive_path) || base::is_reparse_point(folder)) {
        refuse("archive links are not allowed");
    }
    const formats::ZipArchive archive = formats::ZipArchive::open(archive_path, archive_options());
    check_members(archive);
    const formats::ZipMember* presentation = nullptr;
    const formats::ZipMember* video = nullptr;
    std::string presentation_bytes;
    std::string video_bytes;
    for (const auto& member : archive.members()) {
        // Every member is read in full, wanted or not, so damaged data shows up here.
        // check_members must come before this loop, as it bounds the sizes first.
        std::string bytes = archive.read_all(member);
        if (member.name == "WPP.pptx") {
            presentation = &member;
            presentation_bytes = std::move(bytes);
        } else if (ends_with_mp4(member.name)) {
            video = &member;
            video_bytes = std::move(bytes);
        }
    }
    // Two members with both pointers set means one of each kind. Two MP4 files without a
    // presentation fail on the null pointer, and an additional file fails on the count.
    if (archive.members().size() != 2 || presentation == nullptr || video == nullptr) {
        refuse("archive must contain exactly WPP.pptx and one MP4");
    }
    const PresentationModel model = PresentationModel::from_package(PptxPackage(candidate));
    const std::string declared = declared_video(model);
    // The display name keeps its folder while the declared name has none, so a member
    // "clips/a.mp4" does not match a declared "a.mp4".
    if (name_identity(member_display_name(*video)) != name_identity(declared)) {
        refuse("archive MP4 name does not match the declared candidate video");
    }
    if (!plain_file_name(declared)) {
        refuse("declared candidate video is missing or unsafe");
    }
    base::Value packed;
    {
        // The nested presentation is loaded with its video beside it, under the declared name, as
        // the candidate has it. The inner scope removes the folder once packed is filled, before
        // the comparison.
        TemporaryFolder scratch;
        write_file(scratch.path() / "WPP.pptx", presentation_bytes);
        write_file(scratch.path() / fs::u8path(declared), video_bytes);
        packed = PresentationModel::from_package(PptxPackage(scratch.path() / "WPP.pptx")).canonical_dict();
    }
    if (!base::loose_equal(packed, model.canonical_dict())) {
        refuse("nested WPP.pptx is not semantically equal to the candidate");
    }
    const fs::path sibling = candidate.parent_path() / fs::u8path(declared);
    std::error_code error;
    // symlink_status does not follow links, and on an error it yields a status that is not a
    // regular file, so a missing video is refused here too.
    if (base::is_reparse_point(sibling) || base::is_reparse_point(sibling.parent_path()) ||
        !fs::is_regular_file(fs::symlink_status(sibling, error))) {
        refuse("declared candidate video is missing or unsafe");
    }
    // Sizes are compared first, so the file on disk is hashed when the lengths already agree. An
    // exception from file_size is caught by the second handler in evaluate_candidate_artifact.
    if (fs::file_size(sibling) != video_bytes.size() || base::sha256_file_hex(sibling) != base::sha256_hex(video_bytes)) {
        refuse("archive MP4 does not match the declared candidate video");
    }
}

base::Value issue(const std::string& kind, const std::string& message = {})
{
    base::Map map;
    map.set("candidate_issue", kind);
    if (!message.empty()) {
        map.set("message", message);
    }
    return base::Value(std::move(map));
}

} // namespace

// Throws unless the selector holds aspect and nothing else, the aspect is one of three words and
// expected equals the fixed value for it. A rule thus cannot ask for another file name or for
// archive_valid to be false.
void validate_candidate_artifact_rule(const base::Value& rule)
{
    if (!rule.is_map()) {
        refuse("artifact rule must be a dictionary");
    }
    const base::Value* selector = rule.get("selector");
    if (selector == nullptr || !selector->is_map() || selector->as_map().size() != 1 ||
        !selector->as_map().contains("aspect")) {
        refuse("artifact selector requires only aspect");
    }
    const base::Value& aspect = selector->as_map().at("aspect");
    if (!aspect.is_text() ||
        (aspect.as_text() != "archive_valid" && aspect.as_text() != "presentation_member" &&
         aspect.as_text() != "media_member")) {
        refuse("unsupported artifact aspect");
    }
    const base::Value* expected = rule.get("expected");
    if (expected == nullptr || !base::strict_equal(*expected, fixed_expected(aspect.as_text()))) {
        refuse("artifact expected value is fixed by its aspect");
    }
}

RuleResult evaluate_candidate_artifact(const fs::path& candidate_path, const base::Value& rule)
{
    // This call sits outside the try block, so a malformed rule raises an error instead of giving
    // a result. It also makes the dereference of expected below valid.
    validate_candidate_artifact_rule(rule);
    const base::Value* id = rule.get("rule_id");
    if (id == nullptr || !id->is_text()) {
        id = rule.get("id");
    }
    const std::string rule_id = id != nullptr && id->is_text() ? id->as_text() : "<rule>";
    const base::Value& expected = *rule.get("expected");
    // A bare file name has an empty parent path; making it absolute gives the folder in which to
    // look for WPP.zip.
    const fs::path candidate = fs::absolute(candidate_path);
    const fs::path archive = candidate.parent_path() / "WPP.zip";
    std::error_code error;
    const auto status = fs::symlink_status(archive, error);
    // The status describes a link itself and not its target. A link therefore does not count as
    // missing: it goes on to inspect, which refuses it, and the result is wrong instead of
    // incomplete.
    if (!fs::is_symlink(status) && !fs::is_regular_file(status)) {
        return {rule_id, "candidate_artifact", "incomplete", expected, issue("missing-WPP.zip"),
                "required sibling archive does not exist"};
    }
    try {
        inspect(candidate, archive);
    } catch (const base::Error& failure) {
        return {rule_id, "candidate_artifact", "wrong", expected, issue("unsafe-WPP.zip", failure.what()),
                "candidate archive failed validation"};
    } catch (const fs::filesystem_error& failure) {
        return {rule_id, "candidate_artifact", "wrong", expected, issue("unsafe-WPP.zip", failure.what()),
                "candidate archive failed validation"};
    }
    return {rule_id, "candidate_artifact", "correct", expected, expected, "candidate archive matched"};
}

} // namespace zedo::wps_presentation_scoring
