/*
 * Turns an attempt record into the maps that the hand-in windows display, and finds the operation
 * questions whose answer files are absent. Numbers and ids come from question_number and
 * exam_id_of wherever questions are listed, so the progress view and the missing-file rows agree.
 * missing_file_rows is the centre of the file check: it sends a prepared question to
 * prepared_missing_paths, which looks at the disk, and otherwise reports the names from
 * expected_answer_files. missing_files_from_attempt and missing_exam_ids_from_attempt reduce its
 * rows for their callers. Nothing is remembered between calls.
 */
#include "mock_exam/submission_views.h"

#include <algorithm>
#include <map>

#include "base/paths.h"
#include "base/record_text.h"
#include "base/text.h"
#include "mock_exam/file_progress.h"
#include "mock_exam/record_access.h"

namespace zedo::mock_exam {

namespace fs = std::filesystem;

namespace {

using records::empty_map;
using records::first_text;
using records::map_or_empty;
using records::text_or_empty;

// Keeps the paper's order and drops entries that are not maps, so the positions passed to
// question_number count only the remaining questions.
std::vector<Value> paper_questions(const Value& attempt)
{
    const Value& paper = map_or_empty(attempt.get("paper"));
    const Value* questions = base::list_member(paper, "questions");
    std::vector<Value> result;
    if (questions)
        for (const Value& question : questions->items())
            if (question.is_map())
                result.push_back(question);
    return result;
}

// The question's own number wins. Without a whole number the zero-based position is used plus one,
// so the question at position 20 becomes 21.
std::int64_t question_number(const Value& question, std::size_t position)
{
    if (const Value* number = question.get("number"))
        if (auto whole = base::whole_number_of(*number))
            return *whole;
    return static_cast<std::int64_t>(position + 1);
}

std::string exam_id_of(const Value& question)
{
    return first_text(question, {"exam_id", "id"});
}

std::string section_of(const Value& question)
{
    return text_or_empty(question, "section_code");
}

// Only a real boolean counts: a 1 or the text "true" reads as false.
bool is_true(const Value* value)
{
    return value && value->is_bool() && value->as_bool();
}

// Entries need `require` set to true and a non-empty path. An empty result matters to
// expected_answer_files, which then looks for a candidate file name instead.
std::vector<std::string> required_entry_paths(const Value& question)
{
    std::vector<std::string> paths;
    const Value& payload = map_or_empty(question.get("payload"));
    if (const Value* entries = base::list_member(payload, "answer_entries"))
        for (const Value& entry : entries->items())
            if (entry.is_map() && is_true(entry.get("require"))) {
                std::string path = text_or_empty(entry, "path");
                if (!path.empty())
                    paths.push_back(path);
            }
    return paths;
}

std::vector<std::string> saved_file_paths(const Value& question)
{
    std::vector<std::string> paths;
    const Value& payload = map_or_empty(question.get("payload"));
    if (const Value* rules = base::list_member(payload, "scoring_rules"))
        for (const Value& rule : rules->items())
            if (rule.is_map() && text_or_empty(rule, "kind") == "saved_file") {
                std::string path = text_or_empty(rule, "path");
                if (!path.empty())
                    paths.push_back(path);
            }
    return paths;
}

// Both slash kinds separate folders, whatever the platform: "docs\WPS.docx" and "docs/WPS.docx"
// both give "WPS.docx".
std::string base_name(const std::string& path)
{
    std::string normalised = path;
    std::replace(normalised.begin(), normalised.end(), '\\', '/');
    const auto slash = normalised.find_last_of('/');
    return slash == std::string::npos ? normalised : normalised.substr(slash + 1);
}

// Names what a question should have produced without looking at the disk. The result is never an
// empty list, so a caller that reports it has at least one line to show.
std::vector<std::string> expected_answer_files(const Value& question)
{
    const std::string section = section_of(question);
    if (section == "basic_operation") {
        auto required = required_entry_paths(question);
        if (!required.empty())
            return required;
    } else if (section == "web") {
        // A web question expects these two names even when it has no saved_file rule; the rule
        // paths follow them unshortened.
        std::vector<std::string> names = {"ie.data", "IESimult.data"};
        for (auto& path : saved_file_paths(question))
            names.push_back(path);
        return names;
    }
    std::string name = first_text(map_or_empty(question.get("payload")),
                                  {"candidate_file", "candidate_filename", "target_filename", "answer_file"});
    // The payload is asked first, and the question's own fields count only when the payload names
    // nothing.
    if (name.empty())
        name = first_text(question, {"candidate_file", "candidate_filename", "target_filename", "answer_file"});
    if (!name.empty())
        return {base_name(name)};
    // The section defaults below apply only when neither place named a file.
    if (section == "basic_operation")
        return {"考生文件夹"};
    if (section == "wps_word")
        return {"WPS.docx"};
    if (section == "wps_sheet")
        return {"ET.xlsx"};
    if (section == "wps_presentation")
        return {"WPP.pptx"};
    // Sections without a default of their own end here, for example "ms_word".
    return {"作答文件"};
}

// A relative path split on both slash kinds and joined below `root`.
fs::path join_below(const fs::path& root, const std::string& relative)
{
    fs::path result = root;
    std::string part;
    // The added slash closes the last part, so no second flush is needed after the loop. "a\b//c"
    // adds a, b and c below the root.
    for (char c : relative + "/") {
        if (c == '/' || c == '\\') {
            // Empty parts are skipped, so a leading slash cannot replace `root`. A ".." part is
            // kept, which is why prepared_missing_paths normalises the result and checks it.
            if (!part.empty())
                result /= base::utf8_path(part);
            part.clear();
        } else {
            part += c;
        }
    }
    return result;
}

// The error_code overload does not throw for a path that cannot be examined; such a path reads as
// no file.
bool path_is_file(const fs::path& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

bool path_is_dir(const fs::path& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

// Checks the disk for one prepared question and returns what is absent; an empty list means
// nothing is missing. The candidate path is taken relative to the work folder: "3\files" under /w
// becomes /w/3/files. For "basic_operation" and "web" it must be a folder, for other sections a
// file.
std::vector<std::string> prepared_missing_paths(const Value& question, const Value& state, const fs::path& work_folder)
{
    const std::string section = section_of(question);
    const std::string candidate = text_or_empty(state, "candidate_path");
    std::string forward = candidate;
    std::replace(forward.begin(), forward.end(), '\\', '/');
    // Recognises a leading slash and a drive form such as "C:\x" as text, so the answer does not
    // depend on the platform running the code.
    const bool absolute = !forward.empty() && (forward[0] == '/' || (forward.size() > 1 && forward[1] == ':'));
    // Both sides are normalised before they are compared, so that "3/../../x" shows as a path
    // outside the work folder.
    const fs::path root = fs::absolute(work_folder).lexically_normal();
    const fs::path path = join_below(root, candidate).lexically_normal();
    // A path that cannot be used is not looked up; the question is reported with its expected
    // names instead.
    if (candidate.empty() || work_folder.empty() || absolute || !base::_is_within(root, path))
        return expected_answer_files(question);
    if (section != "basic_operation" && section != "web") {
        if (!path_is_file(path))
            return {base::path_utf8(path)};
        return {};
    }
    // Without the folder one line names the folder, rather than one line for each file in it.
    if (!path_is_dir(path))
        return {base::path_utf8(path)};
    std::vector<std::string> missing;
    if (section == "basic_operation") {
        for (const std::string& entry : required_entry_paths(question)) {
            const fs::path target = join_below(path, entry).lexically_normal();
            // An entry that leads out of the candidate folder is reported as written and never
            // looked up on disk.
            if (!base::_is_within(path, target)) {
                missing.push_back(entry);
                continue;
            }
            std::error_code error;
            // exists accepts a folder as well as a file, so a required entry may be either.
            if (!fs::exists(target, error))
                missing.push_back(base::path_utf8(target));
        }
        return missing;
    }
    // The session file sits beside the candidate folder, not in it: for /w/22/files it is
    // /w/22/session_state.json. When it exists the two data files are not reported, though the
    // rule files below are still checked.
    if (!path_is_file(path.parent_path() / "session_state.json")) {
        missing.push_back(base::path_utf8((path / "ie.data")));
        missing.push_back(base::path_utf8((path / "IESimult.data")));
    }
    for (const std::string& saved : saved_file_paths(question)) {
        const fs::path target = join_below(path, saved).lexically_normal();
        if (!path_is_file(target))
            missing.push_back(base::path_utf8(target));
    }
    return missing;
}

// The line break goes between entries and not after the last, so {"a", "b"} gives two lines
// without a trailing break.
std::string join_lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines) {
        if (!text.empty())
            text += "\n";
        text += line;
    }
    return text;
}

} // namespace

// Each text is looked up in the metadata, then in the record, then replaced by a default, so the
// finish screen is filled even for an attempt that is not a map.
Value build_finish_view(const Value& attempt)
{
    const Value& record = attempt.is_map() ? attempt : empty_map();
    const Value& metadata = map_or_empty(record.get("metadata"));
    std::string admission = first_text(metadata, {"admission_no"});
    if (admission.empty())
        admission = first_text(record, {"admission_no"});
    if (admission.empty())
        admission = FINISH_DEFAULT_ADMISSION_NO;
    std::string name = first_text(metadata, {"name", "candidate_name"});
    if (name.empty())
        name = first_text(record, {"candidate_name"});
    if (name.empty())
        name = "考生";
    return Value(base::Map{{"size", Value::tuple({1920, 1080})},
                           {"headline", "交卷正常，考试结束"},
                           {"admission_no", admission},
                           {"name", name},
                           {"password", "***"},
                           {"button_text", "退出系统"}});
}

// The subject code decides first, and the sections are searched only if it is not "15".
bool is_ms_office_attempt(const Value& attempt)
{
    if (!attempt.is_map())
        return false;
    const Value& paper = map_or_empty(attempt.get("paper"));
    if (text_or_empty(paper, "subject_code") == "15")
        return true;
    // rfind with position 0 tests the prefix only: "ms_word" matches and "wps_word" does not.
    for (const Value& question : paper_questions(attempt))
        if (section_of(question).rfind("ms_", 0) == 0)
            return true;
    return false;
}

// Tells scoring_start_number whether the usual start number can be used. Counts 20, 1, 1, 1, 1, 1
// give false, while 10, 1, 1, 1, 1, 1 give true.
bool configured_office_counts(const Value& paper)
{
    if (!paper.is_map())
        return false;
    std::string subject = text_or_empty(paper, "subject_code");
    if (subject.empty())
        subject = "14";
    if (subject != "14" && subject != "15")
        return false;
    const Value* sections = base::list_member(paper, "sections");
    if (!sections)
        return false;
    std::vector<std::int64_t> counts;
    for (const Value& section : sections->items()) {
        const Value* count = section.is_map() ? section.get("question_count") : nullptr;
        // Without a count the layout cannot be judged, so the paper is treated as not configured.
        if (!count || count->is_null())
            return false;
        const auto whole = base::whole_number_of(*count);
        // A count that is present but not a whole number differs from the standard layout, so the
        // answer is settled without reading the rest.
        if (!whole)
            return true;
        counts.push_back(*whole);
    }
    // An empty section list gives false, like a paper without sections.
    return !counts.empty() && counts != std::vector<std::int64_t>{20, 1, 1, 1, 1, 1};
}

std::string submission_section_label(const std::string& code)
{
    static const std::map<std::string, std::string> labels = {
        {"choice", "选择题"},    {"basic_operation", "基本操作"}, {"web", "上网"},
        {"wps_word", "WPS文字"}, {"wps_sheet", "WPS表格"},        {"wps_presentation", "WPS演示"},
        {"ms_word", "字处理"},   {"ms_excel", "电子表格"},        {"ms_powerpoint", "演示文稿"},
    };
    const auto found = labels.find(code);
    // The empty text lets build_final_submission_view fall back to the raw section code as title.
    return found == labels.end() ? "" : found->second;
}

// One pass over the paper fills the flat item list, the counters and the section groups together,
// so their numbers agree. A choice question is answered when `answers` holds text under its id;
// other questions depend on their files.
Value build_final_submission_view(const Value& attempt, const Value& answers, const std::set<std::string>& marks,
                                  const std::optional<fs::path>& work_folder)
{
    const Value& record = attempt.is_map() ? attempt : empty_map();
    const Value& operation_state = map_or_empty(record.get("operation_state"));
    const Value& saved = answers.is_map() ? answers : empty_map();
    Value items = Value::list();
    Value groups = Value::list();
    // Maps a section code to its index in `groups`. An index stays valid while the list grows,
    // which a reference to an element might not.
    std::map<std::string, std::size_t> group_of;
    std::int64_t answered_count = 0;
    std::int64_t marked_count = 0;
    const auto questions = paper_questions(record);
    for (std::size_t i = 0; i < questions.size(); ++i) {
        const Value& question = questions[i];
        const std::int64_t number = question_number(question, i);
        const std::string id = exam_id_of(question);
        const std::string section = section_of(question);
        bool answered = false;
        if (section == "choice") {
            answered = !text_or_empty(saved, id).empty();
        } else if (text_or_empty(question, "status") != "pending") {
            // Not reached for a question with status "pending", which therefore counts as
            // unanswered.
            answered = operation_files_edited(map_or_empty(operation_state.get(id)), work_folder, section, question);
        }
        const bool marked = marks.count(id) > 0;
        answered_count += answered;
        marked_count += marked;
        items.append(Value(base::Map{
            {"number", number}, {"id", id}, {"answered", answered}, {"marked", marked}, {"section_code", section}}));
        auto found = group_of.find(section);
        // Groups appear in the order their sections first occur. Questions of one section share a
        // group even if the paper separates them.
        if (found == group_of.end()) {
            std::string title = text_or_empty(question, "section_title");
            if (title.empty())
                title = submission_section_label(section);
            if (title.empty())
                title = section;
            // The size before the append is the index the new group will get.
            group_of[section] = groups.size();
            groups.append(Value(base::Map{{"code", section}, {"title", title}, {"numbers", Value::list()}}));
            found = group_of.find(section);
        }
        groups.items()[found->second].as_map()["numbers"].append(number);
    }
    const std::int64_t total = static_cast<std::int64_t>(questions.size());
    // With 25 questions and 20 answered this is 5, and the confirm text names the same 5.
    const std::int64_t unanswered = std::max<std::int64_t>(0, total - answered_count);
    return Value(base::Map{{"title", "作答进度"},
                           {"items", items},
                           {"total", total},
                           {"answered", answered_count},
                           {"unanswered", unanswered},
                           {"marked", marked_count},
                           {"groups", groups},
                           {"confirm_text", "有" + std::to_string(unanswered) + "个试题未作答，确认交卷？"}});
}

// Given rows may be maps or sequences of at least two elements, and both become [number, files].
// If `rows` is neither null nor a sequence, the table stays empty.
Value build_missing_files_view(const Value& attempt, const Value& rows)
{
    Value view_rows = Value::list();
    if (rows.is_null()) {
        for (const auto& [number, files] : missing_files_from_attempt(attempt))
            view_rows.append(Value::list({number, files}));
    } else if (rows.is_sequence()) {
        std::size_t position = 0;
        for (const Value& row : rows.items()) {
            // Counted for malformed rows too, so the fallback number matches the row's place in
            // the list.
            ++position;
            Value number;
            std::string files;
            if (row.is_map()) {
                if (const Value* given = row.get("number"))
                    number = *given;
                files = first_text(row, {"filename", "file"});
            } else if (row.is_sequence() && row.size() >= 2) {
                number = row.items()[0];
                files = base::text_of(&row.items()[1]);
            }
            const auto whole = base::whole_number_of(number);
            const auto numeric = base::number_of(number);
            // A whole number is taken as it is, another number loses its fraction, and a row with
            // neither gets its position: the third row becomes 3.
            const std::int64_t value = whole     ? *whole
                                       : numeric ? static_cast<std::int64_t>(*numeric)
                                                 : static_cast<std::int64_t>(position);
            view_rows.append(Value::list({value, files.empty() ? std::string("作答文件") : files}));
        }
    }
    return Value(
        base::Map{{"rows", view_rows}, {"title", "缺失文件"}, {"height", is_ms_office_attempt(attempt) ? 629 : 653}});
}

// The number appears twice, as a value and inside the message, so a progress update needs a newly
// built view.
Value build_scoring_view(const Value&, std::int64_t number, bool automatic)
{
    return Value(base::Map{{"title", "模拟考试"},
                           {"current_number", number},
                           {"automatic", automatic},
                           {"message", "正在评阅第" + std::to_string(number) + "题"}});
}

std::int64_t scoring_start_number(const Value& attempt)
{
    const Value& paper = map_or_empty(attempt.is_map() ? attempt.get("paper") : nullptr);
    // A Python paper starts at its first program question; an Office paper of the standard counts at 24.
    const bool python = text_or_empty(paper, "subject_code") == "66";
    // An attempt that is not a map also leaves here, because its empty paper has no sections.
    if (!python && !configured_office_counts(paper))
        return 24;
    const auto questions = paper_questions(attempt);
    for (const Value& question : questions)
        if (section_of(question) != "choice") {
            if (const Value* number = question.get("number"))
                if (auto whole = base::whole_number_of(*number))
                    return *whole;
            // The first question outside "choice" decides alone: if it has no whole number the
            // answer is 1, and later questions are not tried.
            return 1;
        }
    return 1;
}

// Choice and pending questions have no files to check. For the rest, a prepared question with a
// known work folder is checked on disk, and the others are reported by expected name.
std::vector<MissingFileRow> missing_file_rows(const Value& attempt, const std::optional<fs::path>& work_folder)
{
    std::vector<MissingFileRow> rows;
    if (!attempt.is_map())
        return rows;
    const Value& operation_state = map_or_empty(attempt.get("operation_state"));
    const auto questions = paper_questions(attempt);
    for (std::size_t i = 0; i < questions.size(); ++i) {
        const Value& question = questions[i];
        const std::string section = section_of(question);
        const std::string status = text_or_empty(question, "status");
        if (section == "choice" || status == "pending")
            continue;
        const std::string id = exam_id_of(question);
        const std::int64_t number = question_number(question, i);
        const Value& state = map_or_empty(operation_state.get(id));
        const bool prepared = is_true(state.get("prepared"));
        if (prepared && work_folder) {
            const auto missing = prepared_missing_paths(question, state, *work_folder);
            if (!missing.empty())
                rows.push_back({id, number, join_lines(missing)});
            // The disk check is final: a prepared question with nothing missing must not reach the
            // expected names below.
            continue;
        }
        if (section != "basic_operation" && section != "web" && status == "ready")
            continue; // an Office document that was never opened is not reported
        std::vector<std::string> names = expected_answer_files(question);
        // Expected names are placed in a folder named after the question number, so "ie.data" of
        // question 22 becomes 22/ie.data below the work folder. Without a work folder the bare
        // names stay.
        if (work_folder)
            for (auto& name : names)
                name = base::path_utf8(join_below(*work_folder / base::utf8_path(std::to_string(number)), name));
        rows.push_back({id, number, join_lines(names)});
    }
    return rows;
}

std::vector<std::pair<std::int64_t, std::string>> missing_files_from_attempt(const Value& attempt,
                                                                             const std::optional<fs::path>& work_folder)
{
    std::vector<std::pair<std::int64_t, std::string>> pairs;
    for (const auto& row : missing_file_rows(attempt, work_folder))
        pairs.emplace_back(row.number, row.filename);
    return pairs;
}

// Rows without an id are dropped, so this list can be shorter than the one from
// missing_files_from_attempt.
std::vector<std::string> missing_exam_ids_from_attempt(const Value& attempt, const std::optional<fs::path>& work_folder)
{
    std::vector<std::string> ids;
    for (const auto& row : missing_file_rows(attempt, work_folder))
        if (!row.exam_id.empty())
            ids.push_back(row.exam_id);
    return ids;
}

} // namespace zedo::mock_exam
