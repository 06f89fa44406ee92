/*
 * Runs one chapter question by leaving its file work to a Word, spreadsheet or presentation
 * session and putting that session's scores on the chapter's own scale. The constructor rewrites
 * the record for the delegate and picks the delegate by section. Both installs go through
 * verified_install with the digest the record declares. Scoring first tries the snapshot of the
 * installed state, which needs no document to be scored, and turns to the delegate only when the
 * folder's digest no longer fits. Both ways end in add_hundredths, so their totals carry the same
 * fields.
 */
#include "subjects/ms_office/chapter_session.h"

#include "base/errors.h"
#include "base/paths.h"
#include "base/record_text.h"
#include "base/text.h"
#include "platform/environment.h"
#include "subjects/chapter_score_rows.h"
#include "subjects/ms_office/presentation_scoring.h"
#include "subjects/ms_office/presentation_session.h"
#include "subjects/ms_office/spreadsheet_scoring.h"
#include "subjects/ms_office/spreadsheet_session.h"
#include "subjects/ms_office/word_session.h"

namespace zedo::subjects {

namespace fs = std::filesystem;
using base::Map;
using base::Value;
using base::ValueError;
using chapter_rows::int_member;
using chapter_rows::rounded_ratio;
using chapter_rows::whole_member;

namespace {

// The delegate's record: the chapter record with its candidate named the section's way and the answer folder's
// files under the key the file layer installs the full answer from. Spreadsheet and presentation chapters get
// one difference rule that compares the candidate with the chapter's own material and answer.
Value delegate_question(const Value& record, const std::string& section, std::int64_t maximum) {
    Value question = record;
    Map& map = question.as_map();
    // An absent candidate file is stored as null and absent answer files as an empty list, so both
    // keys exist whatever the record holds.
    map[chapter_candidate_key(section)] = record.get("candidate_file") ? *record.get("candidate_file") : Value();
    map["full_answer_files"] = record.get("answer_files") ? *record.get("answer_files") : Value::list();
    if (section != "ms_word") {
        const Value id = record.get("id") ? *record.get("id") : Value("");
        Map rule;
        // The question stands in as its own step, since chapter questions have none: an id of
        // "5-2" gives the rule id "5-2-R01" and the step id "5-2".
        rule["id"] = Value(base::text_of(&id) + "-R01");
        rule["step_id"] = id;
        rule["practice_step_id"] = id;
        rule["source_ordinal"] = Value(1);
        rule["logic"] = Value("单一");
        // The single rule carries the whole score, and the constructor passes it in hundredths: a
        // record with `score_tenths` 50 gives 500.
        rule["score_units"] = Value(maximum);
        rule["reference_material_dir"] = record.get("materials_dir") ? *record.get("materials_dir") : Value();
        rule["reference_answer_dir"] = record.get("full_answer_dir") ? *record.get("full_answer_dir") : Value();
        map["scoring_rules"] = Value::list({Value(std::move(rule))});
    }
    return question;
}

// Presence decides, not size: a null `score_hundredths` counts as absent, while a zero still makes
// the record exact.
bool exact_record(const Value& record) {
    const Value* hundredths = record.get("score_hundredths");
    return hundredths != nullptr && !hundredths->is_null();
}

// The maximum of a result: hundredths when the record has an exact maximum, else tenths.
std::int64_t record_maximum(const Value& record) {
    return exact_record(record) ? int_member(record, "score_hundredths") : int_member(record, "score_tenths");
}

// Pages read the exact hundredths first; a record scored in tenths gets them as ten times its tenths, so a
// page that divides by 100 can never show a tenth of the score.
void add_hundredths(const Value& record, Value& result) {
    Map& map = result.as_map();
    const bool exact = exact_record(record);
    // Reads the totals out of the result itself, so `earned_units` and `max_units` must be set
    // before this runs. In tenths, 35 of 50 becomes 350 of 500; an exact 350 stays 350.
    map["earned_hundredths"] = Value((exact ? 1 : 10) * whole_member(result, "earned_units"));
    map["max_hundredths"] = Value((exact ? 1 : 10) * whole_member(result, "max_units"));
    map["score_unit"] = Value(exact ? "hundredths" : "tenths");
}

} // namespace

MsChapterSession::MsChapterSession(const fs::path& work_root, const Value& record,
                                   const std::optional<fs::path>& asset_root)
    : ChapterSessionBase("MS chapter questions do not have practice steps"), m_record(record),
      m_section(base::text_member(record, "section_code")) {
    // The last branch below takes whatever section is left for a presentation, so an unknown one
    // has to be refused here, before a delegate is made. The prefix is tested too, because having
    // a candidate key alone does not make a section an MS one.
    if (m_section.rfind("ms_", 0) != 0 || chapter_candidate_key(m_section) == nullptr) {
        throw ValueError("unsupported MS chapter section: " + m_section);
    }
    m_work_root = base::_resolved(fs::absolute(work_root));
    m_asset_root = base::_resolved(fs::absolute(asset_root.value_or(platform::content_root_or_executable_folder())));
    // Needs `m_record`, already set in the initialiser list. The delegate works in hundredths even
    // for a record in tenths; project_ms_chapter_result evens this out by scaling with the
    // delegate's own maximum.
    const Value question = delegate_question(m_record, m_section, result_maximum_hundredths());
    if (m_section == "ms_word") {
        wps_word_scoring::WordSessionOptions options;
        options.asset_root = m_asset_root;
        m_delegate = wps_spreadsheet_scoring::make_session<MsWordSession>(m_work_root, question, std::move(options));
    } else if (m_section == "ms_spreadsheet") {
        // The scorer gets the same rewritten question and asset root as the session, so both work
        // from the one difference rule.
        m_delegate = make_ms_spreadsheet_session(m_work_root, question, m_asset_root,
                                                 std::make_shared<MsSpreadsheetScorer>(question, m_asset_root));
    } else {
        m_delegate = wps_spreadsheet_scoring::make_session<MsPresentationSession>(
            m_work_root, question, m_asset_root, std::make_shared<MsPresentationScorer>(question, m_asset_root));
    }
}

bool MsChapterSession::exact() const {
    return exact_record(m_record);
}

std::int64_t MsChapterSession::result_maximum() const {
    return record_maximum(m_record);
}

// Unlike result_maximum(), the unit here does not depend on the record: `score_tenths` 25 gives
// 250.
std::int64_t MsChapterSession::result_maximum_hundredths() const {
    return exact() ? int_member(m_record, "score_hundredths") : 10 * int_member(m_record, "score_tenths");
}

// Nothing is kept here: each call asks for the folder's digest again, which lets trusted_result
// notice a change made after the install.
std::string MsChapterSession::installed_digest() const {
    return chapter_folder_digest(candidate_folder());
}

fs::path MsChapterSession::extract_resources() {
    // The install and the digest are passed as callables because the digest is of use only once
    // the files are in place. The declared digest is lower-cased so that its letter case cannot
    // cause a mismatch.
    return verified_install([this] { return m_delegate->extract_resources(); }, "material",
                            base::to_lower(base::text_member(m_record, "material_sha256")),
                            [this] { return installed_digest(); }, "installed MS chapter material digest mismatch");
}

fs::path MsChapterSession::apply_full_score_answer() {
    // The label must stay exactly "answer": trusted_result takes any other label for the
    // materials, which score zero.
    return verified_install([this] { return m_delegate->apply_full_score_answer(); }, "answer",
                            base::to_lower(base::text_member(m_record, "answer_sha256")),
                            [this] { return installed_digest(); }, "installed MS chapter answer digest mismatch");
}

Value MsChapterSession::score_candidate(const std::optional<std::string>& step_id) {
    // Comes before the snapshot is tried, so a step id is refused even while the installed files
    // are untouched.
    refuse_step(step_id);
    if (std::optional<Value> trusted = trusted_result()) {
        return std::move(*trusted);
    }
    return project_ms_chapter_result(m_record, m_delegate->score());
}

std::optional<Value> MsChapterSession::trusted_result() const {
    if (!m_trusted) {
        return std::nullopt;
    }
    const bool full = m_trusted->first == "answer";
    const std::string declared = base::to_lower(base::text_member(m_record, full ? "answer_sha256" : "material_sha256"));
    const std::string now = installed_digest();
    // The digest has to equal both the one noted at the install and the one the record declares. A
    // mismatch only passes scoring on to the delegate; `m_trusted` is left as it is, so a folder
    // brought back to the same digest can get the snapshot again.
    if (now != m_trusted->second || now != declared) {
        return std::nullopt;
    }
    return snapshot_result(full);
}

// Builds the result from the record's own score rows without reading a document: the full answer
// earns each row's maximum, the materials earn 0.
Value MsChapterSession::snapshot_result(bool full) const {
    const Value id = m_record.get("id") ? *m_record.get("id") : Value("");
    Value rows = Value::list();
    const Value* sources = m_record.get("score_rows");
    std::size_t position = 0;
    // Without a list of score rows the loop runs over nothing; the result then has no rows but
    // still the record's totals.
    for (const auto& source : sources != nullptr && sources->is_sequence() ? sources->items() : Value::Items()) {
        ++position;
        Map row = chapter_rows::row_head(id, source, position);
        row.erase(Value("ordinal"));
        row["logic"] = Value(base::member_text(source, "logic"));
        chapter_rows::put_answers(row, source, full);
        // Row maxima follow the record's unit. In an exact record a row with only `max_tenths` 15
        // counts 150; in a record scored in tenths it counts 15, and `max_hundredths` is not
        // looked at.
        const std::int64_t maximum =
            exact() ? (source.get("max_hundredths") ? int_member(source, "max_hundredths") : 10 * int_member(source, "max_tenths"))
                    : int_member(source, "max_tenths");
        row["status"] = Value(full ? "correct" : "wrong");
        row["max_units"] = Value(maximum);
        row["earned_units"] = Value(full ? maximum : 0);
        row["reference_result"] = Value(base::member_text(source, "result"));
        rows.append(Value(std::move(row)));
    }
    // Counted before the rows are moved into the result.
    const auto count = static_cast<std::int64_t>(rows.items().size());
    Map result;
    result["rows"] = std::move(rows);
    // The totals come from the record's maximum, not from adding up the rows.
    result["earned_units"] = Value(full ? result_maximum() : 0);
    result["max_units"] = Value(result_maximum());
    result["correct_count"] = Value(full ? count : 0);
    result["wrong_count"] = Value(full ? 0 : count);
    result["incomplete_count"] = Value(0);
    result["reference_snapshot_calibrated"] = Value(true);
    result["reference_snapshot_kind"] = Value(full ? "answer" : "material");
    result["reference_snapshot_question_id"] = id;
    Value value(std::move(result));
    add_hundredths(m_record, value);
    return value;
}

Value project_ms_chapter_result(const Value& record, const Value& raw) {
    const std::int64_t maximum = record_maximum(record);
    const std::int64_t raw_max = whole_member(raw, "max_units");
    const std::int64_t raw_earned = whole_member(raw, "earned_units");
    // With a maximum of 50 and a raw maximum of 500, a row of 120 out of 250 becomes 12 out of 25.
    // Each value is rounded by itself, so scaled rows need not add up to the scaled total: three
    // rows of 1 out of 3 become 17 each, 51 in all.
    const auto scaled = [&](std::int64_t units) { return raw_max == 0 ? 0 : rounded_ratio(maximum, units, raw_max); };
    // A raw result that is no map is replaced by an empty one, so that the totals below have a map
    // to go into.
    Value result = raw.is_map() ? raw : Value(Map());
    Value rows = Value::list();
    if (const Value* raw_rows = raw.get("rows"); raw_rows != nullptr && raw_rows->is_sequence()) {
        for (Value row : raw_rows->items()) {
            if (row.is_map()) {
                // Only `max_units` is written back, so a row that came with `score_units` keeps
                // that figure unscaled beside the new one.
                const char* max_key = row.get("max_units") ? "max_units" : "score_units";
                const std::int64_t row_max = whole_member(row, max_key);
                const std::int64_t row_earned = whole_member(row, "earned_units");
                row.as_map()["max_units"] = Value(scaled(row_max));
                row.as_map()["earned_units"] = Value(scaled(row_earned));
            }
            rows.append(std::move(row));
        }
    }
    Map& map = result.as_map();
    map["rows"] = std::move(rows);
    map["earned_units"] = Value(scaled(raw_earned));
    // Set directly rather than scaled, so the chapter's maximum stands even when the raw maximum
    // is 0.
    map["max_units"] = Value(maximum);
    map["raw_earned_units"] = Value(raw_earned);
    map["raw_max_units"] = Value(raw_max);
    add_hundredths(record, result);
    return result;
}

} // namespace zedo::subjects
