/*
 * Runs one WPS chapter question through the Word, spreadsheet or presentation session of its
 * source question. The constructor confines the folders, reads the answer manifest, puts the
 * chapter's materials and rules into a copy of the source question and builds the delegate from
 * it. Installing an answer starts from fresh materials, patches the candidate package, then
 * changes whole files. Scoring projects the delegate's result when the record has explicit chapter
 * scoring; otherwise the first route to return a value wins and the delegate's score comes last.
 * One route relies on the digest remembered from an install, so it gives way once the folder
 * changes.
 */
#include "subjects/office_chapters/session.h"

#include <system_error>

#include "base/errors.h"
#include "base/ids.h"
#include "base/paths.h"
#include "base/record_text.h"
#include "subjects/chapter_score_rows.h"
#include "subjects/json_file.h"
#include "subjects/office_chapters/bank.h"
#include "subjects/office_chapters/scoring.h"
#include "subjects/office_chapters/session_detail.h"
#include "wps_presentation_scoring/bank/wps_presentation_session.h"
#include "wps_spreadsheet_scoring/bank/engine.h"
#include "wps_word_scoring/wps_ooxml_patch.h"
#include "wps_word_scoring/wps_word_session.h"

namespace zedo::subjects {

namespace fs = std::filesystem;
using base::Map;
using base::Value;
using base::ValueError;

namespace {

// A relative path is bound to the current directory before it is resolved. Both sides of the
// containment checks below pass through here, so they are compared in the same form.
fs::path resolved(const fs::path& path) {
    return base::_resolved(fs::absolute(path));
}

// The shared static null lets a reference be returned for an absent key. Any other reference
// points into the map and is valid only as long as that map.
const Value& member_or_null(const Value& map, const char* key) {
    static const Value null;
    const Value* value = map.get(key);
    return value != nullptr ? *value : null;
}

// The source question with the chapter's materials, rules and candidate file in place of its own.
Value source_question(const Value& record, const std::string& section, const fs::path& asset_root) {
    const std::string source_id = base::text_member(record, "source_question_id");
    const Value bank = chapter_session_detail::source_bank(section, asset_root);
    const Value* found = nullptr;
    std::size_t matches = 0;
    for (const auto& question : bank.items()) {
        if (question.is_map() && base::text_member(question, "id") == source_id && question.get("id")->is_text()) {
            found = &question;
            ++matches;
        }
    }
    // The loop counts matches instead of stopping at the first, so an id that occurs twice is
    // refused just like one that does not occur.
    if (matches != 1) {
        throw ValueError("unknown WPS chapter source question: " + source_id);
    }
    // The edits go into a copy, which also outlives the local bank that found points into.
    Value question = *found;
    Map& map = question.as_map();
    map["materials_dir"] = member_or_null(record, "materials_dir");
    map["material_files"] = member_or_null(record, "material_files");
    const Value* rules = record.get("scoring_rules");
    // Absent or null rules become an empty list. Leaving the key alone would keep the source
    // question's own rules and score the chapter by them.
    map["scoring_rules"] = rules != nullptr && !rules->is_null() ? *rules : Value::list();
    // The key that names the candidate file depends on the section. The constructor has already
    // refused sections for which it is null.
    map[chapter_candidate_key(section)] = member_or_null(record, "candidate_file");
    return question;
}

} // namespace

// A value that is not text is treated as an empty path and so meets the same refusal.
fs::path wps_chapter_relative_path(const Value& value) {
    return base::_safe_relative_path(value.is_text() ? value.as_text() : std::string());
}

WpsChapterSession::WpsChapterSession(const fs::path& work_root, const Value& record,
                                     const std::optional<fs::path>& asset_root, ViewSettingsProbe view_settings_probe)
    : ChapterSessionBase("WPS chapter questions do not have practice steps"), m_record(record),
      m_section(base::text_member(record, "section_code")), m_results(record),
      m_probe(std::move(view_settings_probe)) {
    // Without an asset root the chapter module's own root is used.
    m_asset_root = resolved(asset_root.value_or(chapter_module_root()));
    m_work_root = resolved(work_root);
    // Both conditions are needed: the prefix keeps out sections of other office programs, and the
    // key test keeps out unknown wps_ codes. This runs before any folder is created.
    if (m_section.rfind("wps_", 0) != 0 || chapter_candidate_key(m_section) == nullptr) {
        throw ValueError("unsupported WPS chapter section: " + m_section);
    }
    // The record id becomes a folder name under the work root, so it has to pass the path rules.
    // Containment is checked on the resolved path before create_directories, so a refused id
    // leaves no folder behind.
    m_chapter_root = resolved(m_work_root / wps_chapter_relative_path(member_or_null(m_record, "id")));
    if (!base::_is_within(m_work_root, m_chapter_root)) {
        throw ValueError("chapter workspace escaped work root");
    }
    fs::create_directories(m_chapter_root);
    // The patch folder is confined to the asset root in the same way before its manifest is read.
    m_answer_patch_root = resolved(m_asset_root / wps_chapter_relative_path(member_or_null(m_record, "answer_patch_dir")));
    if (!base::_is_within(m_asset_root, m_answer_patch_root)) {
        throw ValueError("chapter answer patch escaped asset root");
    }
    m_manifest = read_json_document(m_answer_patch_root / "manifest.json");
    const Value question = source_question(m_record, m_section, m_asset_root);
    m_chapter_scorer = create_chapter_scorer(m_record, m_asset_root);
    const fs::path session_root = m_chapter_root / "session";
    // This stays an empty function when the chapter has no scorer of its own, and the branches
    // below test or pass on that emptiness.
    wps_spreadsheet_scoring::WorkbookScorer chapter_scorer;
    if (m_chapter_scorer) {
        // The shared pointer is captured by value, so the callback keeps the scorer alive
        // independently of this session. The path arrives as UTF-8 text and is turned back into a
        // filesystem path.
        chapter_scorer = [scorer = m_chapter_scorer](const std::string& path, const Value& rules) {
            return scorer->score(base::utf8_path(path), rules);
        };
    }
    if (m_section == "wps_word") {
        wps_word_scoring::WordSessionOptions options;
        options.asset_root = m_asset_root;
        options.document_scorer = chapter_scorer;
        m_delegate = wps_spreadsheet_scoring::make_session<wps_word_scoring::WpsWordSession>(session_root, question,
                                                                                              std::move(options));
    } else if (m_section == "wps_spreadsheet") {
        wps_spreadsheet_scoring::SessionOptions options;
        options.asset_root = m_asset_root;
        // The spreadsheet session is always given a scorer: the chapter's own if there is one,
        // otherwise the general workbook scorer.
        options.scorer = chapter_scorer ? chapter_scorer : wps_spreadsheet_scoring::wps_spreadsheet_workbook_scorer();
        m_delegate = wps_spreadsheet_scoring::make_session<wps_spreadsheet_scoring::WpsSpreadsheetSession>(
            session_root, question, std::move(options));
    } else {
        m_delegate = wps_spreadsheet_scoring::make_session<wps_presentation_scoring::WpsPresentationSession>(
            session_root, question, m_asset_root);
    }
}

fs::path WpsChapterSession::candidate_document_path() const {
    if (m_section != "wps_word") {
        throw ValueError("chapter session is not WPS word");
    }
    return candidate_path();
}

fs::path WpsChapterSession::candidate_workbook_path() const {
    if (m_section != "wps_spreadsheet") {
        throw ValueError("chapter session is not WPS spreadsheet");
    }
    return candidate_path();
}

fs::path WpsChapterSession::candidate_presentation_path() const {
    if (m_section != "wps_presentation") {
        throw ValueError("chapter session is not WPS presentation");
    }
    return candidate_path();
}

// The digest of an installed answer needs the candidate's name relative to its folder, written
// with forward slashes on every platform.
std::string WpsChapterSession::candidate_relative() const {
    return base::generic_path_utf8(wps_chapter_relative_path(member_or_null(m_record, "candidate_file")));
}

// This resolves the path but does not confine it. Each caller compares the result with the
// candidate folder before touching the file, and a new caller has to do the same.
fs::path WpsChapterSession::within_candidate(const Value& relative) const {
    return resolved(candidate_folder() / wps_chapter_relative_path(relative));
}

// As with within_candidate, containment in the patch root is left to the callers.
fs::path WpsChapterSession::payload_path(const Value& relative) const {
    return resolved(m_answer_patch_root / wps_chapter_relative_path(relative));
}

fs::path WpsChapterSession::extract_resources() {
    // The digest is handed over as a callable, so it can be taken once the files are in place
    // instead of at the moment of this call.
    return verified_install([this] { return m_delegate->extract_resources(); }, "material",
                            base::text_member(m_record, "material_sha256"),
                            [this] { return chapter_folder_digest(candidate_folder()); },
                            "installed chapter material digest mismatch");
}

fs::path WpsChapterSession::apply_full_score_answer() {
    // The order matters. The patch is written for the original materials, so they are installed
    // afresh first; patching a candidate that was already edited would not lead to the digest in
    // the manifest. Whole files follow, and the digest covers the outcome of all three steps.
    const auto install = [this] {
        m_delegate->extract_resources();
        wps_word_scoring::apply_ooxml_patch(candidate_path(), m_answer_patch_root, m_manifest);
        apply_file_changes();
        return candidate_folder();
    };
    return verified_install(install, "answer", base::text_member(m_manifest, "answer_tree_content_sha256"),
                            [this] { return chapter_logical_folder_digest(candidate_folder(), candidate_relative()); },
                            "installed chapter answer digest mismatch");
}

// The whole-file part of the answer: deletions first, then replacements, each confined to the candidate folder
// and each replacement put in place by an atomic rename of a copy made beside its target.
void WpsChapterSession::apply_file_changes() {
    const fs::path folder = resolved(candidate_folder());
    // Because deletions come first, a path listed in both parts ends up as the replacement file.
    if (const Value* deletions = m_manifest.get("file_delete"); deletions != nullptr && deletions->is_sequence()) {
        for (const auto& entry : deletions->items()) {
            const fs::path target = within_candidate(entry);
            if (!base::_is_within(folder, target)) {
                throw ValueError("chapter answer deletion escaped candidate folder");
            }
            std::error_code error;
            const fs::file_status status = fs::symlink_status(target, error);
            // A target that is already absent is passed over. A directory is refused explicitly,
            // because fs::remove would delete an empty one without complaint.
            if (fs::exists(status)) {
                if (!fs::is_regular_file(status)) {
                    throw ValueError("chapter answer deletion target must be a file");
                }
                fs::remove(target);
            }
        }
    }
    const Value* replacements = m_manifest.get("file_replace");
    if (replacements == nullptr || !replacements->is_sequence()) {
        return;
    }
    for (const auto& entry : replacements->items()) {
        const fs::path target = within_candidate(member_or_null(entry, "path"));
        // The folder itself is refused as a target too, since a file cannot take its place.
        if (!base::_is_within(folder, target) || target == folder) {
            throw ValueError("chapter answer replacement escaped candidate folder");
        }
        // A replacement may be a new file in a subfolder that the materials do not have.
        fs::create_directories(target.parent_path());
        const fs::path payload = payload_path(member_or_null(entry, "payload"));
        std::error_code error;
        if (!base::_is_within(m_answer_patch_root, payload) || !fs::is_regular_file(fs::symlink_status(payload, error))) {
            throw ValueError("chapter answer payload is missing or unsafe");
        }
        // A temporary file in the target's own folder is on the same volume, which the rename
        // needs in order to be atomic. The random part of the name avoids a clash with a leftover,
        // which copy_file would refuse to overwrite.
        const fs::path temporary =
            target.parent_path() / base::utf8_path(".chapter-answer-" + base::uuid4_hex() + ".tmp");
        try {
            fs::copy_file(payload, temporary);
            // Permissions and modification time are set before the rename, so the target never
            // appears with the content but without them.
            fs::permissions(temporary, fs::status(payload).permissions());
            fs::last_write_time(temporary, fs::last_write_time(payload));
            fs::rename(temporary, target);
        } catch (...) {
            // The removal reports through the error code so that it cannot throw over the original
            // exception. The current target keeps its old content; replacements finished earlier
            // in the loop are not rolled back.
            fs::remove(temporary, error);
            throw;
        }
    }
}

Value WpsChapterSession::original_entries() const {
    Value entries = Value::list();
    // A record without a list of material files yields an empty list, not an error.
    if (const Value* files = m_record.get("material_files"); files != nullptr && files->is_sequence()) {
        for (const auto& file : files->items()) {
            entries.append(Value(Map{{Value("path"), member_or_null(file, "path")}, {Value("kind"), Value("file")}}));
        }
    }
    return entries;
}

Value WpsChapterSession::score_candidate(const std::optional<std::string>& step_id) {
    refuse_step(step_id);
    // The presence of the key decides. Such a record never falls through to the routes below: if
    // its contract does not hold, the projection throws.
    if (m_record.get("chapter_scoring") != nullptr) {
        return project_chapter_rule_result(m_record, m_delegate->score());
    }
    // An empty optional means that a route does not apply, and the next one is tried. A route that
    // applies and finds nothing earned still returns a value, and that ends the search.
    for (const auto& route : {&WpsChapterSession::live_setting_result, &WpsChapterSession::trusted_snapshot_result,
                              &WpsChapterSession::answer_component_result}) {
        // A record with rules of its own is scored by them: the answer patch's bytes are one program's file, which
        // no other program's correct work reproduces.
        if (route == &WpsChapterSession::answer_component_result && has_own_rules()) {
            continue;
        }
        if (std::optional<Value> result = (this->*route)()) {
            return std::move(*result);
        }
    }
    return m_results.project_delegate_result(m_delegate->score());
}

// An empty list counts as no rules, which leaves the answer-component route open.
bool WpsChapterSession::has_own_rules() const {
    const Value* rules = m_record.get("scoring_rules");
    return rules != nullptr && rules->is_sequence() && !rules->items().empty();
}

std::optional<Value> WpsChapterSession::trusted_snapshot_result() const {
    if (!m_trusted) {
        return std::nullopt;
    }
    if (m_trusted->first == "material") {
        const std::string now = chapter_folder_digest(candidate_folder());
        // Two comparisons are made: with the digest remembered at install, which shows the folder
        // is unchanged, and with the record's digest, which shows it is the expected material.
        // Untouched material earns 0.
        if (now == m_trusted->second && now == base::text_member(m_record, "material_sha256")) {
            return m_results.trusted_result(0, "material");
        }
        return std::nullopt;
    }
    // Any kind other than "material" is handled as an installed answer. It uses the same digest
    // function as apply_full_score_answer, because the two values could not be compared otherwise.
    // A match earns the full score_tenths.
    const std::string now = chapter_logical_folder_digest(candidate_folder(), candidate_relative());
    if (now == m_trusted->second && now == base::text_member(m_manifest, "answer_tree_content_sha256")) {
        return m_results.trusted_result(chapter_rows::int_member(m_record, "score_tenths"), "answer");
    }
    return std::nullopt;
}

Value WpsChapterSession::component_result(std::int64_t earned, std::int64_t maximum, std::size_t held,
                                          std::size_t checks) const {
    // Reaching the maximum is not enough to be correct, because rounding can hide a failed check.
    // With a maximum of 5 and 99 of 100 checks held, the exact share is 4.95, which becomes 5 when
    // rounded to the nearest whole number.
    Value result = m_results.result_from_earned(earned, earned == maximum && held == checks);
    result.as_map()["chapter_patch_component_count"] = Value(checks);
    result.as_map()["chapter_patch_correct_count"] = Value(held);
    return result;
}

} // namespace zedo::subjects
