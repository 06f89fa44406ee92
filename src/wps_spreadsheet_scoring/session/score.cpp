// Scoring a verified copy of the candidate folder, and the projection of a registered reference total.
#include <algorithm>
#include <system_error>

#include "base/errors.h"
#include "base/paths.h"
#include "wps_spreadsheet_scoring/result.h"
#include "wps_spreadsheet_scoring/session/reference_scores.h"
#include "wps_spreadsheet_scoring/session/wps_spreadsheet_session.h"

namespace zedo::wps_spreadsheet_scoring {

namespace fs = std::filesystem;
using base::Integer;
using base::Value;
using base::ValueError;

namespace {

// The full mark of a question. A scorer result whose rows add up to another maximum is not
// projected.
constexpr long REFERENCE_MAX_UNITS = 200;

// Does not follow links, so a link to a workbook gives false, as does a path that cannot be read.
bool regular_file_no_follow(const fs::path& path)
{
    std::error_code error;
    return fs::is_regular_file(fs::symlink_status(path, error));
}

// Without a step all rules apply. With one, a rule is taken when its step_id is among the step's
// step_ids, so one practice step can cover several rule steps; a step without such a list gets no
// rules.
Value rules_for(const Value& question, const Value* step)
{
    const Value* rules = question.get("scoring_rules");
    Value selected = Value::list();
    if (rules == nullptr || !rules->is_sequence()) {
        return selected;
    }
    const Value* step_ids = step != nullptr ? step->get("step_ids") : nullptr;
    for (const Value& rule : rules->items()) {
        const Value* rule_step = rule.get("step_id");
        const bool wanted = step == nullptr ||
                            (step_ids != nullptr && step_ids->is_sequence() && rule_step != nullptr &&
                             std::any_of(step_ids->items().begin(), step_ids->items().end(),
                                         [&](const Value& id) { return base::strict_equal(id, *rule_step); }));
        if (wanted) {
            selected.append(rule);
        }
    }
    return selected;
}

// Sums one integer key over the rows; nothing when a row lacks it or holds something else.
std::optional<Integer> sum_rows(const Value::Items& rows, std::string_view key)
{
    Integer total = 0;
    for (const Value& row : rows) {
        const Value* value = row.get(key);
        if (value == nullptr || !value->is_int()) {
            return std::nullopt;
        }
        total += value->as_int();
    }
    return total;
}

// Rows without a text status are counted under no status, so they do not raise an error here.
long count_status(const Value::Items& rows, std::string_view status)
{
    return std::count_if(rows.begin(), rows.end(), [&](const Value& row) {
        const Value* value = row.get("status");
        return value != nullptr && value->is_text() && value->as_text() == status;
    });
}

bool int_equals(const Value* value, const Integer& expected)
{
    return value != nullptr && value->is_int() && value->as_int() == expected;
}

// The scorer's result qualifies for a projection only when its rows and totals agree with each other.
bool projectable(const Value& result)
{
    const Value* rows = result.is_map() ? result.get("rows") : nullptr;
    if (rows == nullptr || !rows->is_list() || rows->items().empty()) {
        return false;
    }
    const std::optional<Integer> maximum = sum_rows(rows->items(), "max_units");
    const std::optional<Integer> earned = sum_rows(rows->items(), "earned_units");
    // Example: two rows worth 120 and 80, the first correct and the second wrong with 0 earned,
    // need max_units 200, earned_units and total_units 120, correct_count 1, wrong_count 1 and
    // incomplete_count 0. One differing number leaves the scorer's result as it is.
    return maximum && earned && *maximum == REFERENCE_MAX_UNITS && int_equals(result.get("max_units"), *maximum) &&
           int_equals(result.get("earned_units"), *earned) && int_equals(result.get("total_units"), *earned) &&
           int_equals(result.get("correct_count"), count_status(rows->items(), "correct")) &&
           int_equals(result.get("wrong_count"), count_status(rows->items(), "wrong")) &&
           int_equals(result.get("incomplete_count"), count_status(rows->items(), "incomplete"));
}

// Builds a row with the same keys that the totals are summed from. The answer fields hold units:
// the standard answer is the maximum and the candidate answer is what was earned.
Value projection_row(long ordinal, long max_units, long earned_units, const std::string& requirement,
                     const std::string& status, const std::string& rule_id)
{
    base::Map row;
    row.set("ordinal", Value(ordinal));
    row.set("max_units", Value(max_units));
    row.set("earned_units", Value(earned_units));
    row.set("logic", Value("参考总分投影"));
    row.set("knowledge_point", Value("WPS表格参考评分"));
    row.set("requirement", Value(requirement));
    row.set("standard_answer", Value(max_units));
    row.set("candidate_answer", Value(earned_units));
    row.set("status", Value(status));
    row.set("rule_id", Value(rule_id));
    return Value(std::move(row));
}

} // namespace

// Replaces the scorer's rows by at most two that add up to the registered total, and keeps the
// scorer's own figures under raw_ keys. A total outside 0 to 200, or a result that contradicts
// itself, is returned unchanged.
Value WpsSpreadsheetSession::_calibrated_reference_result(const Value& result, const Value& reference_units,
                                                          const std::string& step_id,
                                                          const std::string& snapshot_kind) const
{
    if (!reference_units.is_int() || reference_units.as_int() < 0 || reference_units.as_int() > REFERENCE_MAX_UNITS ||
        !projectable(result)) {
        return result;
    }
    // The range test above makes the conversion to long lossless.
    const long total = reference_units.as_int().get_si();
    const std::string rule_prefix = "reference-" + step_id + "-" + snapshot_kind;
    Value rows = Value::list();
    // A total of 80 gives a correct row of 80 out of 80 and a wrong row of 0 out of 120, numbered
    // 1 and 2. A total of 0 gives only the wrong row, numbered 1, and 200 only the correct one, so
    // no row is worth 0 units.
    if (total > 0) {
        rows.append(projection_row(1, total, total, "已登记参考快照的总评分", "correct", rule_prefix + "-earned"));
    }
    if (total < REFERENCE_MAX_UNITS) {
        rows.append(projection_row(static_cast<long>(rows.items().size()) + 1, REFERENCE_MAX_UNITS - total, 0,
                                   "已登记参考快照的未得分部分", "wrong", rule_prefix + "-remaining"));
    }
    // Read from the untouched result and not from the copy, whose rows are replaced a few lines
    // below.
    const Value::Items& raw_rows = result.get("rows")->items();
    const Value* raw_status = result.get("status");
    // Starting from a copy keeps any further keys of the scorer's result that are not set here.
    Value calibrated = result;
    base::Map& map = calibrated.as_map();
    map.set("rows", rows);
    map.set("earned_units", Value(total));
    map.set("total_units", Value(total));
    map.set("max_units", Value(REFERENCE_MAX_UNITS));
    map.set("status", Value(total == REFERENCE_MAX_UNITS ? "correct" : "wrong"));
    map.set("correct_count", Value(count_status(rows.items(), "correct")));
    map.set("wrong_count", Value(count_status(rows.items(), "wrong")));
    map.set("incomplete_count", Value(0));
    map.set("raw_rows", Value::list(raw_rows));
    // The sum has a value because projectable has already added up the same rows. It also serves
    // as the raw total, since earned and total units had to be equal there.
    map.set("raw_earned_units", Value(*sum_rows(raw_rows, "earned_units")));
    map.set("raw_total_units", Value(*sum_rows(raw_rows, "earned_units")));
    map.set("raw_max_units", Value(REFERENCE_MAX_UNITS));
    map.set("raw_status", raw_status != nullptr ? *raw_status : Value());
    map.set("raw_correct_count", Value(count_status(raw_rows, "correct")));
    map.set("raw_wrong_count", Value(count_status(raw_rows, "wrong")));
    map.set("raw_incomplete_count", Value(count_status(raw_rows, "incomplete")));
    map.set("reference_snapshot_calibrated", Value(true));
    map.set("reference_snapshot_step_id", Value(step_id));
    map.set("reference_snapshot_kind", Value(snapshot_kind));
    map.set("reference_snapshot_calibration_contract",
            Value("reference-total projection; complete semantic Task 6 rows are retained in raw_rows"));
    return calibrated;
}

std::optional<long> WpsSpreadsheetSession::_reference_step_total(const fs::path& copy_workbook,
                                                                 const std::string& step_id,
                                                                 const std::string& kind) const
{
    return reference_total_units_for_snapshot(m_question, copy_workbook, step_id, kind);
}

std::optional<long> WpsSpreadsheetSession::_reference_full_answer_total(const fs::path& copy_workbook) const
{
    return reference_full_answer_total_units_for_snapshot(m_question, copy_workbook);
}

// Finds the workbook to score, or raises with a message that tells a missing file from a wrongly
// spelled one. The place of the folder is checked before its contents are looked at.
fs::path WpsSpreadsheetSession::verified_live_workbook() const
{
    const fs::path workbook = candidate_workbook_path();
    const std::string name = _candidate_file_name();
    target_check();
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(m_candidate_folder, error))) {
        throw ValueError("candidate workbook is missing: " + base::path_utf8(workbook));
    }
    // Where case is ignored, a workbook saved as "et.xlsx" would still open under the name
    // "ET.xlsx", so the spelling is taken from the listing.
    if (!listed_exactly(m_candidate_folder, name)) {
        throw ValueError("registered path is missing or uses incorrect case: " + name);
    }
    if (!regular_file_no_follow(workbook)) {
        throw ValueError("candidate workbook is missing: " + base::path_utf8(workbook));
    }
    return workbook;
}

// Lets the scorer work on a copy, so that it neither reads a file the student is just saving nor
// touches the live folder. The caller removes the copy, also when this method throws.
Value WpsSpreadsheetSession::score_copy(const fs::path& copy, const TreeSignature& live, const Value& rules,
                                        bool whole_question) const
{
    file_system().copy_tree(m_candidate_folder, copy, &m_score_limits);
    // The signature in live was taken before copying. A difference means that the folder changed
    // in between or the copy is incomplete, and no score is given.
    if (tree_signature(copy, m_score_limits) != live) {
        throw ValueError("score copy does not match candidate tree");
    }
    const std::string name = _candidate_file_name();
    const fs::path copy_workbook = copy / base::utf8_path(name);
    if (!listed_exactly(copy, name) || !regular_file_no_follow(copy_workbook)) {
        throw ValueError("score copy candidate workbook is missing");
    }
    if (!m_scorer) {
        throw ValueError(_scorer_missing_message());
    }
    Value result = m_scorer(base::path_utf8(copy_workbook), rules);
    // A single practice step is scored by part of the rules, while the registered totals are for
    // the whole question, so a step result is never projected. Without a snapshot noted in the
    // session there is nothing to look up either.
    if (!whole_question || (!m_reference_full_answer_snapshot && !m_reference_step_snapshot)) {
        return result;
    }
    // The registered functions examine the score copy, never the live folder.
    const bool full = m_reference_full_answer_snapshot;
    const std::string snapshot_id = full ? m_question_id : m_reference_step_snapshot->first;
    const std::string kind = full ? "full_answer" : m_reference_step_snapshot->second;
    const std::optional<long> total =
        full ? _reference_full_answer_total(copy_workbook) : _reference_step_total(copy_workbook, snapshot_id, kind);
    // The noted snapshot is only a hint: if the student has changed a file since, the folder no
    // longer matches, no total is found and the scorer's result stands.
    return total ? _calibrated_reference_result(result, Value(*total), snapshot_id, kind) : result;
}

// Takes a signature of the live folder, scores a copy, removes the copy, and compares the live
// folder with the signature again. A student who saves during scoring therefore gets an error and
// no score for a state that is already out of date.
Value WpsSpreadsheetSession::score_candidate(const std::optional<std::string>& step_id)
{
    retry_deferred_cleanup();
    // The rules are selected before the folder is touched, so a problem with the step id shows up
    // before anything is copied.
    const Value rules = rules_for(m_question, step_id ? &_practice_step(*step_id) : nullptr);
    const fs::path live_workbook = verified_live_workbook();
    const TreeSignature live = tree_signature(m_candidate_folder, m_score_limits);
    const fs::path copy = fresh_sibling(m_candidate_folder, "score");
    Value result;
    try {
        result = score_copy(copy, live, rules, !step_id);
    } catch (...) {
        // The copy is removed on failure as well as on success, so repeated scoring does not pile
        // up folders beside the candidate folder.
        discard_or_defer(copy, 1);
        throw;
    }
    discard_or_defer(copy, 1);
    // A result counts only when the live folder stayed byte-identical while the scorer ran.
    if (tree_signature(m_candidate_folder, m_score_limits) != live) {
        throw ValueError("live candidate tree changed during scoring");
    }
    // The path is worked out afresh, so a result is also refused when the session now points to
    // another workbook than the one checked at the start.
    if (candidate_workbook_path() != live_workbook) {
        throw ValueError("candidate workbook path changed during scoring");
    }
    return result;
}

} // namespace zedo::wps_spreadsheet_scoring
