/*
 * Turns a stored attempt into folder paths, file names and counts for its program questions. The
 * missing-file rows and the progress view both start from the candidate folder and append the
 * question number, so question 41 is looked for in a subfolder named 41. The rows ask which file
 * names belong there and test that each exists, while the view compares the folder with the
 * attempt's baselines and overwrites the answered flags of the general view. The card layout comes
 * from the paper's sections alone. Nothing is remembered between calls, so a result reflects the
 * disk at the time of the call.
 */
#include "mock_exam/python/submission.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include "base/errors.h"
#include "base/paths.h"
#include "base/text.h"
#include "mock_exam/candidate_files.h"
#include "mock_exam/file_progress.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/python/paper_detail.h"
#include "mock_exam/record_access.h"
#include "subjects/python/operation_scorer.h"

namespace zedo::mock_exam {

namespace fs = std::filesystem;
using records::map_or_empty;
using records::text_or_empty;

namespace {

bool is_operation_section(const std::string& code)
{
    return code == "basic_operation" || code == "simple_application" || code == "comprehensive_application";
}

// The six names fit a paper whose first forty questions are choices: 43 gives "PY103.py", while 47
// or any other number gives "answer.py".
std::string default_filename(std::int64_t number)
{
    static const std::map<std::int64_t, std::string> names = {{41, "PY101.py"}, {42, "PY102.py"}, {43, "PY103.py"},
                                                              {44, "PY201.py"}, {45, "PY202.py"}, {46, "PY301.py"}};
    const auto found = names.find(number);
    return found == names.end() ? "answer.py" : found->second;
}

// Neither a dot nor a slash passes, so the text can be neither ".." nor a nested path. The
// parameter is an unsigned char because isalnum is undefined for negative values, which bytes of
// UTF-8 text can have as plain char.
bool safe_component(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isalnum(c) != 0 || c == '_' || c == '-';
    });
}

bool word_char(unsigned char c)
{
    return std::isalnum(c) != 0 || c == '_';
}

/// A scoring point's target that may be looked up below the question folder: not absolute, without a drive
/// colon and without a ".." component (backslashes read as slashes).
bool safe_target(std::string name)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.empty() || name.front() == '/' || name.find(':') != std::string::npos)
        return false;
    // Tests one component at a time, so "a/../b" is refused at its second component while "a..b"
    // passes. For the last component find gives npos, which min turns into the text length, and
    // the next start then lies past the end and stops the loop.
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        if (name.compare(start, end - start, "..") == 0 && end - start == 2)
            return false;
        start = end + 1;
    }
    return true;
}

/// Appends the ".py" file names a text mentions: a letter, then letters, digits, "_" or "-", then ".py", not
/// preceded by an ASCII word character and not followed by one. Chinese text may touch a name on either side.
void names_in_text(const std::string& text, std::vector<std::string>& found, std::set<std::string>& seen)
{
    for (std::size_t dot = text.find('.'); dot != std::string::npos; dot = text.find('.', dot + 1)) {
        // The length test has to come first, as it guarantees the two characters after the dot. A
        // name that ends the text passes with dot + 3 equal to the size, and the test of the
        // following character is then skipped.
        if (dot + 3 > text.size() || std::tolower(static_cast<unsigned char>(text[dot + 1])) != 'p' ||
            std::tolower(static_cast<unsigned char>(text[dot + 2])) != 'y')
            continue;
        if (dot + 3 < text.size() && word_char(static_cast<unsigned char>(text[dot + 3])))
            continue;
        // Walks back over name characters, then forward to the first letter. "3-PY101.py" gives
        // "PY101.py", since the character before the P is a hyphen. "3PY101.py" gives nothing,
        // since the digit touching the P is a word character.
        std::size_t begin = dot;
        while (begin > 0) {
            const auto c = static_cast<unsigned char>(text[begin - 1]);
            if (std::isalnum(c) == 0 && c != '_' && c != '-')
                break;
            --begin;
        }
        // The name starts at its first letter; a digit, "_" or "-" before it belongs to no name.
        while (begin < dot && std::isalpha(static_cast<unsigned char>(text[begin])) == 0)
            ++begin;
        if (begin == dot || (begin > 0 && word_char(static_cast<unsigned char>(text[begin - 1]))))
            continue;
        std::string name = text.substr(begin, dot + 3 - begin);
        // Names differing only in case count as one, and the spelling met first is kept.
        if (seen.insert(base::casefold(name)).second)
            found.push_back(std::move(name));
    }
}

// Gives 0 for anything that is not a whole number of at least 1, so callers can use 0 as "no
// usable number": 41.0 gives 41, while 41.5 and NaN give 0.
std::int64_t whole_number(const Value* value)
{
    const double number = member_number(value);
    if (std::isnan(number) || number < 1 || std::floor(number) != number)
        return 0;
    return static_cast<std::int64_t>(number);
}

} // namespace

std::string python_admission_no(const Value& attempt)
{
    const std::string stored = text_or_empty(map_or_empty(attempt.get("metadata")), "admission_no");
    if (!stored.empty())
        return stored;
    const std::string own = attempt.is_map() ? text_or_empty(attempt, "admission_no") : std::string();
    return own.empty() ? DEFAULT_ADMISSION_NO : own;
}

fs::path python_candidate_folder(const Value& attempt, const std::optional<fs::path>& candidate_root)
{
    // An empty path is treated like no path at all and falls back to the default root.
    fs::path root = candidate_root && !candidate_root->empty() ? *candidate_root : default_candidate_root();
    root = fs::absolute(root).lexically_normal();
    // A path that ends in a separator has no file name, so "/exam/" is cut to "/exam". Without
    // this the comparison with the admission number below would see an empty name.
    if (!root.has_filename())
        root = root.parent_path();
    const std::string admission = python_admission_no(attempt);
    // Tested before the number is joined to the root, so the result cannot lie outside it.
    if (!safe_component(admission))
        throw base::ValueError("准考证号不是安全的路径组件");
    // A root "/exam/A1" with admission number A1 is used as it is, not extended to "/exam/A1/A1".
    if (base::relative_path_identity(base::path_utf8(root.filename())) == base::relative_path_identity(admission))
        return root;
    return root / base::utf8_path(admission);
}

// Uses three sources in turn, each only when the one before gave no name, and so never gives an
// empty list. Names from scoring points stop the search of the texts altogether.
std::vector<std::string> python_expected_files(const Value& question, std::int64_t number, const fs::path& folder)
{
    std::vector<std::string> names;
    std::set<std::string> seen;
    const Value& payload = map_or_empty(question.get("payload"));
    const Value* config = payload.get("scoring_config");
    const Value* points = config && config->is_map() ? config->get("points") : nullptr;
    if (points && points->is_sequence()) {
        for (const Value& point : points->items()) {
            if (!point.is_map())
                continue;
            const std::string target = base::strip(text_or_empty(point, "target_file"));
            if (target.empty())
                continue;
            // The path rule is applied to the resolved name, because that is what callers join to
            // the folder. Duplicates are dropped here by exact spelling, unlike the names taken
            // from texts.
            const std::string name = subjects::PythonOperationScorer::resolve_target_file(payload, target, folder);
            if (safe_target(name) && seen.insert(name).second)
                names.push_back(name);
        }
    }
    if (!names.empty())
        return names;
    std::set<std::string> folded;
    for (const Value* record : {&question, &payload}) {
        for (const char* key : {"title", "prompt", "source_text"})
            names_in_text(text_or_empty(map_or_empty(record), key), names, folded);
    }
    if (names.empty())
        names.push_back(default_filename(number));
    return names;
}

// Gives one row per question, with all its missing paths joined by line breaks. An attempt without
// a question list returns before the candidate folder is worked out, so the exception for a bad
// admission number arises only when there are questions.
std::vector<MissingFileRow> python_missing_operation_rows(const Value& attempt,
                                                          const std::optional<fs::path>& candidate_root)
{
    std::vector<MissingFileRow> rows;
    const Value* questions = map_or_empty(attempt.get("paper")).get("questions");
    if (!questions || !questions->is_sequence())
        return rows;
    const fs::path candidate = python_candidate_folder(attempt, candidate_root);
    for (const Value& question : questions->items()) {
        if (!question.is_map())
            continue;
        const std::int64_t number = whole_number(question.get("number"));
        if (number == 0 || !is_operation_section(text_or_empty(question, "section_code")) ||
            text_or_empty(question, "status") == "pending")
            continue;
        const fs::path folder = candidate / base::utf8_path(std::to_string(number));
        std::string missing;
        for (const std::string& name : python_expected_files(question, number, folder)) {
            // Normalised first, as the test below compares the paths as text. A name that leads
            // out of the folder is reported as the question's default file, so the outside path is
            // neither tested on disk nor shown.
            const fs::path file = (folder / base::utf8_path(name).make_preferred()).lexically_normal();
            std::string shown;
            if (!base::_is_lexically_within(folder, file))
                shown = base::path_utf8((folder / base::utf8_path(default_filename(number))));
            else if (!fs::is_regular_file(file))
                shown = base::path_utf8(file);
            if (shown.empty())
                continue;
            missing += (missing.empty() ? "" : "\n") + shown;
        }
        if (missing.empty())
            continue;
        std::string exam_id = text_or_empty(question, "exam_id");
        if (exam_id.empty())
            exam_id = text_or_empty(question, "id");
        rows.push_back({exam_id, number, missing});
    }
    return rows;
}

Value build_python_final_submission_view(const Value& attempt, const Value& answers,
                                         const std::set<std::string>& marks,
                                         const std::optional<fs::path>& candidate_root)
{
    // No work folder is passed, since the program questions get their flags from the candidate
    // folder below.
    Value view = build_final_submission_view(attempt, answers, marks, std::nullopt);
    const fs::path candidate = python_candidate_folder(attempt, candidate_root);
    const Value baselines = python_file_baselines(attempt, candidate);
    // Holds pointers into the attempt's paper, valid only while the attempt lives. If an id occurs
    // twice, the later question wins.
    std::map<std::string, const Value*> by_id;
    const Value* questions = map_or_empty(attempt.get("paper")).get("questions");
    if (questions && questions->is_sequence()) {
        for (const Value& question : questions->items())
            by_id[text_or_empty(map_or_empty(&question), "exam_id")] = &question;
    }
    std::int64_t answered = 0;
    // Choice items keep the flag of the general view. All items are counted again because the
    // program flags may have changed the view's own total.
    for (Value& item : view.as_map()["items"].items()) {
        const std::string section = text_or_empty(item, "section_code");
        if (is_operation_section(section)) {
            const auto found = by_id.find(text_or_empty(item, "id"));
            const bool ready = found != by_id.end() && text_or_empty(*found->second, "status") != "pending";
            const Value* baseline = baselines.get(text_or_empty(item, "id"));
            const std::int64_t number = whole_number(item.get("number"));
            // A question counts as answered only if it is in the paper, is not pending, has a
            // baseline and a usable number, and its files differ from that baseline.
            const bool edited = ready && baseline && number > 0 &&
                                files_edited(candidate / base::utf8_path(std::to_string(number)), *baseline);
            item.as_map().set("answered", edited);
        }
        answered += item.get("answered")->as_bool() ? 1 : 0;
    }
    const std::int64_t total = view.get("total")->as_int64();
    // The three count members are rewritten together so that they agree: a total of 46 with 44
    // answered gives 2 unanswered, also in the text.
    const std::int64_t unanswered = std::max<std::int64_t>(0, total - answered);
    base::Map& map = view.as_map();
    map.set("answered", answered);
    map.set("unanswered", unanswered);
    map.set("confirm_text", "有" + std::to_string(unanswered) + "个试题未作答，确认交卷？");
    Value groups = Value::list();
    for (const PythonProgressGroup& group : python_progress_groups(map_or_empty(map_or_empty(&attempt).get("paper"))).groups) {
        Value numbers = Value::list();
        for (std::int64_t number : group.numbers)
            numbers.append(number);
        groups.append(Value(base::Map{{"code", group.code}, {"title", group.title}, {"numbers", numbers}}));
    }
    map.set("groups", groups);
    return view;
}

PythonProgressLayout python_progress_groups(const Value& paper)
{
    struct Count {
        std::string code;
        std::string title;
        std::int64_t count;
    };
    std::vector<Count> counts;
    const Value* sections = paper.is_map() ? paper.get("sections") : nullptr;
    if (sections && sections->is_sequence() && !sections->items().empty()) {
        for (const Value& section : sections->items()) {
            const Value& map = map_or_empty(&section);
            // An invalid count becomes 0, which keeps the group on the card with a title but no
            // numbers.
            counts.push_back({text_or_empty(map, "code"), text_or_empty(map, "title"),
                              positive_integer(map.get("question_count")).value_or(0)});
        }
    } else {
        for (const auto& section : detail::PYTHON_SECTIONS)
            counts.push_back({section.code, section.title, section.default_count});
    }
    PythonProgressLayout layout;
    // The standard paper's card has the exam system's own spacing between its groups.
    const bool standard = counts.size() == 4 && counts[0].count == 40 && counts[1].count == 3 &&
                          counts[2].count == 2 && counts[3].count == 1;
    // Fixed tops replace the running formula for the 40, 3, 2, 1 paper. The formula would put the
    // second group at 50 + 58 + 84 = 192 instead of 212.
    static constexpr int STANDARD_TOPS[] = {50, 212, 289, 366};
    int y = 50;
    // Runs on across the groups, so counts 40, 3, 2 and 1 give 1 to 40, 41 to 43, 44 to 45 and 46.
    std::int64_t next = 1;
    for (std::size_t index = 0; index < counts.size(); ++index) {
        const Count& count = counts[index];
        if (standard)
            y = STANDARD_TOPS[index];
        PythonProgressGroup group{count.code, count.title, {}, y};
        for (std::int64_t i = 0; i < count.count; ++i)
            group.numbers.push_back(next++);
        layout.groups.push_back(std::move(group));
        // Twenty numbers fill a row and a part row counts as a whole one: 40 numbers take 2 rows,
        // 3 take 1 and none take 0.
        y += 58 + 42 * static_cast<int>((count.count + 19) / 20);
    }
    // The bottom is never less than 432. Counts of 40, 10, 10 and 10 leave y at 50 + 142 + 3 × 100
    // = 492, which gives a bottom of 462.
    layout.bottom = standard ? 432 : std::max(432, y - 30);
    return layout;
}

} // namespace zedo::mock_exam
