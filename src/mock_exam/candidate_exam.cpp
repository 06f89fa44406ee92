// Laying out a whole attempt: the working folders tied to the attempt by a marker, the pristine copy of the
// materials, and the baselines that the hand-in compares the working folders with.

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include "base/file_read.h"
#include "base/paths.h"
#include "base/text.h"
#include "mock_exam/candidate_files.h"
#include "mock_exam/file_progress.h"
#include "mock_exam/mock_exam_config.h"

namespace zedo::mock_exam {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const std::string& message)
{
    throw CandidateFileError(message);
}

// An item that is no map, or has no section code, counts as not Python, which sends the whole list
// to the fixed numbering in exam_numbers.
bool python_item(const Value& item)
{
    const Value* code = item.is_map() ? item.get("section_code") : nullptr;
    const std::string text = code != nullptr ? config_text(*code) : std::string();
    return text == "basic_operation" || text == "simple_application" || text == "comprehensive_application";
}

// Reads a number without judging its range, unlike candidate_question_number, and gives 0 for
// anything unreadable. Text may have at most nine digits, so stoll cannot overflow: "41" gives 41,
// while "-1" and "4a" give 0. The item must be a map.
std::int64_t number_of(const Value& item)
{
    const Value* number = item.get("number");
    if (number != nullptr && number->is_int() && number->small_int())
        return *number->small_int();
    if (number != nullptr && number->is_text() && !number->as_text().empty() &&
        number->as_text().find_first_not_of("0123456789") == std::string::npos && number->as_text().size() < 10)
        return std::stoll(number->as_text());
    return 0;
}

// A marker that is absent or cannot be read gives an empty text. That differs from any signature
// naming an item, so the folders are then treated as belonging to another attempt.
std::string marker_text(const fs::path& marker)
{
    try {
        const std::optional<std::string> text = base::read_small_file(marker, 1 << 20);
        return text ? base::strip(*text) : std::string();
    } catch (const std::exception&) {
        return "";
    }
}

void write_marker(const fs::path& marker, const std::string& text)
{
    // The marker files are rewritten in place: they only tie folders to an attempt.
    std::ofstream out(marker, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so a write that fails only at this point still shows in the
    // stream state tested next.
    out.close();
    if (!out)
        throw base::FileSystemError("cannot write marker", base::path_utf8(marker));
}

std::string member_text(const Value& item, const char* key)
{
    const Value* value = item.get(key);
    return value != nullptr && !value->is_null() ? config_text(*value) : std::string();
}

// The first match wins and the pointer refers into `items`, which must outlive it. Unreadable
// numbers read as 0 and so match none of the numbers asked for.
const Value* item_with(const Value& items, std::int64_t number)
{
    for (const Value& item : items.items()) {
        if (item.is_map() && number_of(item) == number)
            return &item;
    }
    return nullptr;
}

} // namespace

// The numbers that a layout must cover, in ascending order. A single item outside the three Python
// sections switches the whole list to 41 to 46, whatever it holds; the callers then fail on the
// first number without an item.
std::vector<std::int64_t> CandidateFileService::exam_numbers(const Value& items) const
{
    // The test for an empty list is needed because all_of is true for one, which would yield a
    // layout with no questions.
    const bool python = items.is_sequence() && !items.items().empty() &&
                        std::all_of(items.items().begin(), items.items().end(), python_item);
    if (!python)
        return {41, 42, 43, 44, 45, 46};
    std::set<std::int64_t> numbers;
    // The set both sorts the numbers and reveals a repeat, which would make two questions share
    // one folder.
    for (const Value& item : items.items()) {
        if (!numbers.insert(candidate_question_number(item)).second)
            fail("操作题题号不能重复");
    }
    return {numbers.begin(), numbers.end()};
}

// The text that decides whether existing folders may be kept. Attempt "a1" with items 42 and 41
// gives "a1|41:id:folder|42:id:folder", so a changed attempt, question id or materials folder
// makes it differ.
std::string CandidateFileService::signature(const std::string& attempt_id, const Value& items) const
{
    std::vector<std::pair<std::int64_t, std::string>> parts;
    if (items.is_sequence()) {
        for (const Value& item : items.items()) {
            if (!item.is_map())
                continue;
            const std::int64_t number = number_of(item);
            parts.emplace_back(number, std::to_string(number) + ":" + member_text(item, "id") + ":" +
                                           member_text(item, "raw_materials_folder"));
        }
    }
    // Sorting by number makes the signature independent of the order in which the items arrive;
    // otherwise a reordered list would wipe the candidate's work.
    std::stable_sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string text = attempt_id;
    for (const auto& part : parts)
        text += "|" + part.second;
    return text;
}

// `folder` must already be resolved, because it is compared with the resolved parent of the entry.
// An entry that is a link leading out of the folder fails here and nothing is deleted through it.
void CandidateFileService::remove_child(const fs::path& folder, const fs::path& entry) const
{
    const fs::path resolved = base::_resolved(entry);
    if (resolved.parent_path() != folder || !base::_is_within(base_root(), resolved))
        fail("考生题目目录超出安全范围");
    // The status of the entry itself is used, so a symbolic link to a directory is removed as a
    // link and its target is not walked.
    if (fs::is_directory(fs::symlink_status(entry)))
        base::remove_tree_no_follow(entry);
    else
        fs::remove(entry);
}

// Continuing with an unchanged signature keeps the numbered folders and fills in what is absent;
// any other signature empties the candidate folder first. The old marker is read before anything
// changes and the new one is written after all questions are laid out.
Value CandidateFileService::prepare_exam(const std::string& admission_no, const std::string& attempt_id,
                                         const Value& items) const
{
    const std::vector<std::int64_t> numbers = exam_numbers(items);
    const fs::path folder = candidate_folder(admission_no);
    fs::create_directories(folder);
    const fs::path marker = base_root() / base::utf8_path("." + admission_no + ".mock_exam_attempt");
    const std::string previous = marker_text(marker);
    const std::string current = signature(attempt_id, items);
    std::set<std::string> names;
    for (const std::int64_t number : numbers)
        names.insert(std::to_string(number));
    // The entries are collected first because deleting from a directory while iterating over it
    // leaves the rest of the iteration unspecified.
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(folder))
        entries.push_back(entry.path());
    for (const fs::path& entry : entries) {
        // With numbers 41 to 46 and the same signature, "notes.txt" goes and "41" stays; with
        // another signature "41" goes too.
        if (!names.contains(base::path_utf8(entry.filename())) || previous != current)
            remove_child(folder, entry);
    }
    Value questions = Value::list();
    for (const std::int64_t number : numbers) {
        const Value* item = items.is_sequence() ? item_with(items, number) : nullptr;
        if (item == nullptr)
            fail("缺少第" + std::to_string(number) + "题资源配置");
        questions.append(prepare_question(admission_no, *item));
    }
    // Had the marker been written earlier, a new layout that stopped halfway would pass for a
    // complete one. As it is, the next call for this attempt finds a different marker and starts
    // over.
    write_marker(marker, current);
    Value originals = prepare_original_materials(admission_no, attempt_id, items);
    return Value(base::Map{{"root", base::path_utf8(folder)}, {"questions", std::move(questions)},
                           {"originals", std::move(originals)}});
}

// Uses its own marker, so the pristine copy is kept or rebuilt independently of the working
// folders. With a matching marker, files already in the copy are left as they are.
Value CandidateFileService::prepare_original_materials(const std::string& admission_no,
                                                       const std::string& attempt_id, const Value& items) const
{
    const std::vector<std::int64_t> numbers = exam_numbers(items);
    const fs::path folder = original_materials_folder(admission_no);
    const fs::path marker = base_root() / base::utf8_path("." + admission_no + ".mock_exam_originals");
    const std::string current = signature(attempt_id, items);
    // The whole copy goes when the signature differs, since copy_materials skips names that exist
    // and would leave another attempt's files in place.
    if (marker_text(marker) != current)
        base::remove_tree_no_follow(folder);
    fs::create_directories(folder);
    Value questions = Value::list();
    for (const std::int64_t number : numbers) {
        const Value* item = items.is_sequence() ? item_with(items, number) : nullptr;
        if (item == nullptr)
            fail("缺少第" + std::to_string(number) + "题原始素材配置");
        const fs::path target = folder / base::utf8_path(std::to_string(number));
        fs::create_directories(target);
        const std::optional<fs::path> source = source_path(*item);
        std::error_code error;
        // A source that is absent does not stop the layout: the question keeps an empty folder and
        // is reported with "missing" true.
        questions.append(Value(base::Map{{"target", base::path_utf8(target)},
                                         {"source", source ? Value(base::path_utf8(*source)) : Value()},
                                         {"copied", copy_materials(target, *item)},
                                         {"missing", !source || !fs::exists(*source, error)}}));
    }
    write_marker(marker, current);
    return Value(base::Map{{"root", base::path_utf8(folder)}, {"questions", std::move(questions)}});
}

// The copy is laid out first, so the folder exists by the time it is opened; if the layout throws,
// nothing is opened.
Value CandidateFileService::open_exam_original_materials(const std::string& admission_no,
                                                         const std::string& attempt_id, const Value& items) const
{
    Value prepared = prepare_original_materials(admission_no, attempt_id, items);
    m_startfile(base::utf8_path(prepared.get("root")->as_text()));
    return prepared;
}

// Recovers the admission number and the root from the candidate folder's path, so that path must
// end in the admission number. A question for which no valid baseline is found is left out of the
// map, and callers have to expect gaps.
Value python_file_baselines(const Value& attempt, const fs::path& candidate_folder)
{
    base::Map baselines;
    const Value* metadata = attempt.get("metadata");
    const Value* stored = metadata != nullptr && metadata->is_map() ? metadata->get("question_file_baselines") : nullptr;
    const std::string admission = base::path_utf8(candidate_folder.filename());
    const fs::path root = candidate_folder.parent_path();
    const std::string attempt_id = member_text(attempt, "id");
    const std::string marker = marker_text(root / base::utf8_path("." + admission + ".mock_exam_originals"));
    // The separator is part of the prefix, so attempt "a1" does not accept a marker that starts
    // with "a10|".
    const bool trusted = !attempt_id.empty() && marker.rfind(attempt_id + "|", 0) == 0;
    const fs::path copy = root / "_original_materials" / base::utf8_path(admission);
    const Value* paper = attempt.get("paper");
    const Value* questions = paper != nullptr && paper->is_map() ? paper->get("questions") : nullptr;
    if (questions == nullptr || !questions->is_sequence())
        return Value(std::move(baselines));
    for (const Value& question : questions->items()) {
        if (!question.is_map() || member_text(question, "section_code") == "choice" ||
            member_text(question, "status") == "pending")
            continue;
        const std::string id = member_text(question, "exam_id");
        const Value* own = stored != nullptr && stored->is_map() ? stored->get(id) : nullptr;
        // A valid stored baseline wins even when the pristine copy belongs to another attempt.
        if (own != nullptr && valid_baseline(*own)) {
            baselines.set(id, *own);
            continue;
        }
        const std::string number = member_text(question, "number");
        // Only digits may become a folder name here, which keeps separators and ".." out of the
        // path built next.
        if (!trusted || number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const fs::path folder = copy / base::utf8_path(number);
        if (!base::_is_within(copy, folder))
            continue;
        const std::optional<Value> snapshot = snapshot_files(folder);
        if (snapshot && valid_baseline(*snapshot))
            baselines.set(id, *snapshot);
    }
    return Value(std::move(baselines));
}

} // namespace zedo::mock_exam
