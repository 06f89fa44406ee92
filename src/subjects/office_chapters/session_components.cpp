// The answer-component route of the WPS chapter session: the candidate compared, part by part, with the
// members and whole files that the chapter's answer patch replaces or deletes.
#include <algorithm>
#include <set>
#include <system_error>

#include "base/errors.h"
#include "base/file_read.h"
#include "base/hash.h"
#include "base/paths.h"
#include "base/record_text.h"
#include "base/text.h"
#include "formats/xml_tree.h"
#include "formats/zip_reader.h"
#include "subjects/chapter_score_rows.h"
#include "subjects/json_file.h"
#include "subjects/office_chapters/packaged_zip.h"
#include "subjects/office_chapters/session.h"
#include "subjects/office_chapters/session_detail.h"

namespace zedo::subjects {

namespace fs = std::filesystem;
using base::Value;
using base::ValueError;

namespace {

// Office programs rewrite this part on saving, with the time and the last author, so it says
// nothing about the answer. Both the replace and the delete checks pass over it.
constexpr const char* CORE_PROPERTIES = "docProps/core.xml";

// Empty text is blank too, since nothing is found in it.
bool blank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Names may carry their namespace in braces, so the part after the last closing brace is compared:
// "{ns}rsidR" becomes "rsidR" and is ignored. These are revision and paragraph identifiers that
// editors generate, and they differ between documents with the same content.
bool ignored_attribute(std::string_view name) {
    const std::size_t brace = name.rfind('}');
    const std::string_view local = brace == std::string_view::npos ? name : name.substr(brace + 1);
    return local.starts_with("rsid") || local == "paraId" || local == "textId" || local == "durableId" ||
           local == "editId";
}

// The length prefix keeps neighbouring fields apart. "ab" and "c" give 2:ab1:c, while "a" and "bc"
// give 1:a2:bc; plain joining would make both abc.
void put_field(std::string& out, std::string_view field) {
    out += std::to_string(field.size());
    out += ':';
    out += field;
}

// A serialisation of the normalised tree: equal strings exactly when the trees are equal.
void serialise(const formats::XmlElement& element, std::string& out) {
    put_field(out, element.tag());
    std::vector<std::pair<std::string_view, std::string_view>> attributes;
    for (const auto& attribute : element.attributes()) {
        if (!ignored_attribute(attribute.name)) {
            attributes.emplace_back(attribute.name, attribute.value);
        }
    }
    // Attribute order has no meaning in XML, so sorting makes two elements equal that differ only
    // in that order. Ignored names are dropped beforehand and therefore do not enter the count
    // either.
    std::sort(attributes.begin(), attributes.end());
    out += 'A' + std::to_string(attributes.size());
    for (const auto& [name, value] : attributes) {
        put_field(out, name);
        put_field(out, value);
    }
    const bool has_children = !element.children().empty();
    // Blank text before a first child is indentation and is dropped. In an element without
    // children it is kept, because a text run holding a single space is real content.
    put_field(out, has_children && blank(element.text()) ? std::string_view() : element.text());
    // The child count fixes the nesting: without it, a child of b and a sibling following b could
    // be written alike.
    out += 'C' + std::to_string(element.children().size());
    for (const formats::XmlElement* child : element.children()) {
        serialise(*child, out);
    }
    // Blank text after an element is dropped wherever it stands; any other text there still
    // counts.
    put_field(out, blank(element.tail()) ? std::string_view() : element.tail());
}

// Only a parse error becomes an empty result, which lets the caller compare bytes instead.
std::optional<std::string> normalised_xml(const std::string& bytes) {
    try {
        const formats::XmlDocument document = formats::parse_xml(bytes);
        std::string out;
        serialise(document.root(), out);
        return out;
    } catch (const formats::XmlError&) {
        return std::nullopt;
    }
}

// Manifest paths may use backslashes, while ZIP member names use forward slashes:
// "word\document.xml" becomes "word/document.xml". A value that is not text becomes an empty name.
std::string slashes(const Value& value) {
    std::string text = value.is_text() ? value.as_text() : std::string();
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

std::string read_whole(const fs::path& file) {
    return base::read_file_limited(file, kMaxContentFileBytes);
}

} // namespace

namespace chapter_session_detail {

// XML parts are compared as trees, so indentation, attribute order and generated identifiers do
// not cost marks. If either side cannot be parsed, or the part is of another type, the bytes must
// be identical. Lower case is used only to recognise the extension.
bool chapter_member_matches(const std::string& member, const std::string& candidate, const std::string& payload) {
    const std::string lower = base::to_lower(member);
    if (lower.ends_with(".xml") || lower.ends_with(".rels")) {
        const std::optional<std::string> left = normalised_xml(candidate);
        const std::optional<std::string> right = normalised_xml(payload);
        if (left && right) {
            return *left == *right;
        }
    }
    return base::sha256_hex(candidate) == base::sha256_hex(payload);
}

} // namespace chapter_session_detail

std::optional<Value> WpsChapterSession::answer_component_result() const {
    std::size_t checks = 0;
    std::size_t held = 0;
    bool zip_equivalent = false;
    // Every check weighs the same, whether it concerns a package part or a whole file.
    const auto count = [&](bool holds) {
        ++checks;
        held += holds ? 1 : 0;
    };
    // Errors of the candidate package and of reading a payload file are the student's document's fault.
    const auto guarded = [](const auto& step) {
        try {
            return step();
        } catch (const base::Error& error) {
            throw ValueError(std::string("candidate Office document is invalid: ") + error.what());
        }
    };
    // A candidate that cannot be opened as a ZIP package ends scoring with an error; it is not
    // counted as a row of failed checks.
    const formats::ZipArchive package =
        guarded([&] { return formats::ZipArchive::open(candidate_path(), formats::ZipOptions{}); });
    if (const Value* replace = m_manifest.get("replace"); replace != nullptr && replace->is_sequence()) {
        for (const auto& entry : replace->items()) {
            const std::string member = slashes(entry.get("path") ? *entry.get("path") : Value());
            if (member == CORE_PROPERTIES) {
                continue;
            }
            const fs::path payload = payload_path(entry.get("payload") ? *entry.get("payload") : Value());
            // Trouble on the side of the answer patch throws, here and at the hash below. A
            // damaged reference must not be charged to the candidate as a wrong part.
            if (!base::_is_within(m_answer_patch_root, payload)) {
                throw ValueError("chapter answer payload escaped patch root");
            }
            const std::string bytes = guarded([&] { return read_whole(payload); });
            if (base::sha256_hex(bytes) != base::text_member(entry, "sha256")) {
                throw ValueError("chapter answer payload hash mismatch: " + member);
            }
            const formats::ZipMember* found = package.find(member);
            // An absent member fails its check without being read, because the second operand runs
            // only when the member was found.
            count(found != nullptr && guarded([&] {
                      return chapter_session_detail::chapter_member_matches(member, package.read_all(*found), bytes);
                  }));
        }
    }
    if (const Value* remove = m_manifest.get("delete"); remove != nullptr && remove->is_sequence()) {
        for (const auto& entry : remove->items()) {
            const std::string member = slashes(entry);
            if (member != CORE_PROPERTIES) {
                // A deletion is held when the candidate no longer has the member.
                count(package.find(member) == nullptr);
            }
        }
    }
    const fs::path folder = base::_resolved(candidate_folder());
    if (const Value* files = m_manifest.get("file_replace"); files != nullptr && files->is_sequence()) {
        for (const auto& entry : files->items()) {
            const fs::path target = within_candidate(entry.get("path") ? *entry.get("path") : Value());
            std::error_code error;
            // A target that is absent, not a regular file or outside the folder is a failed check
            // here, unlike in apply_file_changes, where leaving the folder throws.
            if (!base::_is_within(folder, target) || !fs::is_regular_file(fs::symlink_status(target, error))) {
                count(false);
                continue;
            }
            // Identical bytes settle the check at once. Only a differing file goes on to the
            // packaged comparison, which is false for all chapters but one.
            if (base::sha256_file_hex(target) == base::text_member(entry, "sha256")) {
                count(true);
                continue;
            }
            const bool equivalent = packaged_presentation_equivalent(entry, target);
            // The flag records that at least one file was accepted by its packed content and not
            // by its bytes; later entries cannot clear it.
            zip_equivalent = zip_equivalent || equivalent;
            count(equivalent);
        }
    }
    if (const Value* files = m_manifest.get("file_delete"); files != nullptr && files->is_sequence()) {
        for (const auto& entry : files->items()) {
            const fs::path target = within_candidate(entry);
            std::error_code error;
            // Both conditions must hold, so a path that leaves the folder fails even when nothing
            // exists there.
            count(base::_is_within(folder, target) && !fs::exists(fs::symlink_status(target, error)));
        }
    }
    // A manifest that lists nothing, or only core properties, gives no basis for a share. The
    // empty result sends score_candidate on to the delegate's score and keeps the division below
    // away from zero.
    if (checks == 0) {
        return std::nullopt;
    }
    const std::int64_t maximum = chapter_rows::int_member(m_record, "score_tenths");
    // The share of held checks is applied to the chapter's maximum: with score_tenths at 40 and 3
    // of 4 checks held, 30 is earned.
    const std::int64_t earned = chapter_rows::rounded_ratio(maximum, static_cast<std::int64_t>(held),
                                                            static_cast<std::int64_t>(checks));
    Value result = component_result(earned, maximum, held, checks);
    if (zip_equivalent) {
        result.as_map()["chapter_zip_payload_equivalent"] = Value(true);
    }
    return result;
}

// The packaged presentation of one reviewed chapter counts as held when it packs the same presentation as the
// approved reference, whatever ZIP tool wrote it; the reference is pinned before and after the comparison.
bool WpsChapterSession::packaged_presentation_equivalent(const Value& entry, const fs::path& target) const {
    // Record id, section, internal id and file name must all match. In any other case the answer
    // is false, and the caller's byte comparison remains the deciding one.
    if (base::text_member(m_record, "id") != "WPSPRESENT-CH231" || m_section != "wps_presentation" ||
        base::integer_member(m_record, "internal_id") != std::optional<std::int64_t>(28136) ||
        slashes(entry.get("path") ? *entry.get("path") : Value()) != "WPP.zip") {
        return false;
    }
    const fs::path reference = payload_path(entry.get("payload") ? *entry.get("payload") : Value());
    std::error_code error;
    if (!base::_is_within(m_answer_patch_root, reference) || !fs::is_regular_file(fs::symlink_status(reference, error))) {
        throw ValueError("chapter answer payload is missing or unsafe");
    }
    // Lower case lets the manifest write the hash in either case.
    const std::string approved = base::to_lower(base::text_member(entry, "sha256"));
    const std::uintmax_t size = fs::file_size(reference, error);
    // The error is tested first because the size means nothing after a failed call. Size and hash
    // must both match the manifest before the reference is used.
    if (error || base::integer_member(entry, "size") != std::optional<std::int64_t>(static_cast<std::int64_t>(size)) ||
        base::sha256_file_hex(reference) != approved) {
        throw ValueError("chapter ZIP reference payload differs from its approved hash");
    }
    const bool equivalent = equivalent_packaged_presentation(target, reference);
    // If the reference changed while it was being read, the comparison has no fixed basis, so its
    // outcome is dropped and an error raised.
    if (base::sha256_file_hex(reference) != approved) {
        throw ValueError("chapter ZIP reference payload changed during scoring");
    }
    return equivalent;
}

} // namespace zedo::subjects
