/*
 * Turns question records, from a catalogue or from a frozen paper, into item lists, and derives
 * the answer sheet's figures and groups from items and sections. Both choice builders share one
 * option reader and produce the same keys, so later code can treat their items alike. Records that
 * can't be used are left out silently, so a result may be shorter than asked for. Progress is
 * counted from items and answers, then feeds the summary and its text. Operation items also gather
 * their pictures from disk when a content root is given.
 */
#include "mock_exam/exam_items.h"
#include "base/paths.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <system_error>

#include "base/record_text.h"
#include "base/text.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/record_access.h"

namespace zedo::mock_exam {

namespace {

namespace fs = std::filesystem;

// The order here is the order of the options in an item; a key outside this list, such as "H", is
// ignored.
constexpr std::array<const char*, 7> OPTION_KEYS = {"A", "B", "C", "D", "E", "F", "G"};

// Strips ASCII whitespace only; a full-width space counts as text.
std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    // Text that is all whitespace must leave here, because substr with a start of npos would
    // throw.
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n\f\v") - first + 1);
}

// Returns a reference into the catalogue, valid only as long as the catalogue is. The static empty
// list gives callers something to iterate when the bank is missing or is not a sequence.
const Value& bank_list(const Value& catalog, const char* key)
{
    static const Value empty = Value::list();
    if (!catalog.is_map())
        return empty;
    const Value& bank = records::map_or_empty(catalog.get("python_question_bank"));
    const Value* list = bank.get(key);
    return list && list->is_sequence() ? *list : empty;
}

// A stored null counts as missing and gives the fallback.
Value copy_or(const Value& map, const char* key, Value fallback)
{
    const Value* value = map.get(key);
    return value && !value->is_null() ? *value : fallback;
}

// The options A to G that are present, in that order, as (key, text) pairs; none when fewer than two.
std::optional<Value> ordered_options(const Value* options)
{
    if (!options || !options->is_map())
        return std::nullopt;
    Value pairs = Value::list();
    for (const char* key : OPTION_KEYS) {
        const Value* text = options->get(key);
        // A null text keeps its option with an empty string, so the option still counts toward the
        // minimum of two. Gaps are kept too: with only A and C present, the pairs carry the keys A
        // and C, not A and B.
        if (text)
            pairs.append(Value::list({Value(key), Value(text->is_null() ? std::string() : config_text(*text))}));
    }
    if (pairs.items().size() < 2)
        return std::nullopt;
    return pairs;
}

// The item of a choice record, or none when it is unusable.
std::optional<Value> choice_item(const Value& record, const std::string& id)
{
    if (!record.is_map())
        return std::nullopt;
    const std::string title = records::text_or_empty(record, "title");
    const std::string question_image = records::text_or_empty(record, "question_image");
    const std::string title_image = records::text_or_empty(record, "title_image");
    // A question needs a title or one of the two pictures. The trimmed title serves only this
    // test; the item keeps the title as stored.
    if (trimmed(title).empty() && question_image.empty() && title_image.empty())
        return std::nullopt;
    auto options = ordered_options(record.get("options"));
    if (!options)
        return std::nullopt;
    return Value(base::Map{{"id", id},
                           {"title", title},
                           {"options", std::move(*options)},
                           {"correct_answers", copy_or(record, "correct_answers", Value::list())},
                           {"question_image", question_image},
                           {"title_image", title_image},
                           {"option_images", copy_or(record, "option_images", Value::map())},
                           {"image_paths", copy_or(record, "image_paths", Value::list())}});
}

struct OperationSection {
    const char* bank;
    const char* title;
    int count;
    int first_number;
    const char* folder;
};
// Order and numbers belong together: the sections cover 41 to 43, 44 to 45 and 46, six items in
// all. Changing a count shifts the places that a list of ids refers to and calls for new first
// numbers after it.
constexpr std::array<OperationSection, 3> OPERATION_SECTIONS = {{
    {"basic_operation_questions", "基本操作题", 3, 41, "basic_operation"},
    {"simple_application_questions", "简单应用题", 2, 44, "simple_application"},
    {"comprehensive_application_questions", "综合应用题", 1, 46, "comprehensive_application"},
}};

// A record without its own id gets the bank name and its zero-based index, such as
// "basic_operation_questions-0". Both selection modes use this rule, so a generated id finds its
// record again as long as the bank's order is unchanged.
std::string operation_id(const Value& record, const char* bank, std::size_t index)
{
    const std::string own = record.is_map() ? records::text_or_empty(record, "internal_id") : std::string();
    return own.empty() ? std::string(bank) + "-" + std::to_string(index) : own;
}

// The id is stored under both "id" and "internal_id". Without a content root no disk access takes
// place and the picture list is empty.
Value operation_item(const Value& record, const OperationSection& section, std::int64_t number, const std::string& id,
                     const std::optional<fs::path>& content_root)
{
    return Value(base::Map{
        {"id", id},
        {"internal_id", id},
        {"number", number},
        {"section", section.title},
        {"title", records::text_or_empty(record, "title")},
        {"source_text", records::text_or_empty(record, "source_text")},
        {"candidate_folder", records::text_or_empty(record, "candidate_folder")},
        {"raw_materials_folder", records::text_or_empty(record, "raw_materials_folder")},
        {"image_paths", content_root ? question_picture_paths(*content_root, section.folder, id) : Value::list()}});
}

} // namespace

// Without ids it takes the first `count` usable records. With ids `count` is ignored, the whole
// bank is read, and the result follows the order of the ids: an unknown id is dropped, and an id
// given twice yields the item twice.
Value build_choice_questions(const Value& catalog, std::int64_t count,
                             const std::optional<std::vector<std::string>>& question_ids)
{
    Value items = Value::list();
    for (const Value& record : bank_list(catalog, "choice_questions").items()) {
        // Only accepted items count toward the limit, so unusable records are passed over and
        // later ones take their place. A count of 0 or less gives an empty list.
        if (!question_ids && static_cast<std::int64_t>(items.items().size()) >= count)
            break;
        std::string id = record.is_map() ? records::text_or_empty(record, "internal_id") : std::string();
        // The substitute id is the place among accepted items, not in the bank: if the first
        // record is unusable, a second one without an id becomes "1".
        if (id.empty())
            id = std::to_string(items.items().size() + 1);
        if (auto item = choice_item(record, id))
            items.append(std::move(*item));
    }
    if (!question_ids)
        return items;
    Value chosen = Value::list();
    for (const std::string& wanted : *question_ids) {
        for (const Value& item : items.items())
            if (item.get("id")->as_text() == wanted) {
                // When several items share an id, the first in the bank wins.
                chosen.append(item);
                break;
            }
    }
    return chosen;
}

Value build_snapshot_choice_questions(const Value& paper)
{
    Value items = Value::list();
    const Value* questions = records::map_or_empty(&paper).get("questions");
    if (!questions || !questions->is_sequence())
        return items;
    for (const Value& question : questions->items()) {
        // Only choice questions marked "ready" are taken; the rest of the paper is skipped without
        // error.
        if (!question.is_map() || mock_exam::member_text(question, "section_code") != "choice" ||
            mock_exam::member_text(question, "status") != "ready")
            continue;
        const Value& payload = records::map_or_empty(question.get("payload"));
        auto options = ordered_options(payload.get("options"));
        // Too few options drop the question, as in the catalogue builder, but a missing title or
        // picture does not.
        if (!options)
            continue;
        std::string title = records::text_or_empty(question, "title");
        // The question's own title takes precedence over the one in its payload.
        if (title.empty())
            title = records::text_or_empty(payload, "title");
        items.append(Value(base::Map{{"id", mock_exam::member_text(question, "exam_id")},
                                     {"title", title},
                                     {"options", std::move(*options)},
                                     {"correct_answers", copy_or(payload, "correct_answers", Value::list())},
                                     {"question_image", records::text_or_empty(payload, "question_image")},
                                     {"title_image", records::text_or_empty(payload, "title_image")},
                                     {"option_images", copy_or(payload, "option_images", Value::map())},
                                     {"image_paths", Value::list()}}));
    }
    return items;
}

// The ids are matched by position: entries 0 to 2 belong to the first section, 3 and 4 to the
// second, 5 to the third. Each is looked up only in its own section's bank, so an id in the wrong
// place finds nothing.
Value build_operation_items(const Value& catalog, const std::optional<std::vector<std::string>>& question_ids,
                            const std::optional<fs::path>& content_root)
{
    Value items = Value::list();
    std::size_t position = 0;
    for (const OperationSection& section : OPERATION_SECTIONS) {
        const auto& bank = bank_list(catalog, section.bank).items();
        // The position advances even when an item is not found, so a gap doesn't shift the ids of
        // later questions.
        for (int k = 0; k < section.count; ++k, ++position) {
            const std::int64_t number = section.first_number + k;
            if (!question_ids) {
                // A short bank leaves its last numbers out without renumbering: two records in the
                // first bank give 41 and 42, and the next section still starts at 44.
                if (static_cast<std::size_t>(k) < bank.size())
                    items.append(
                        operation_item(bank[k], section, number, operation_id(bank[k], section.bank, k), content_root));
                continue;
            }
            if (position >= question_ids->size())
                continue;
            const std::string& wanted = (*question_ids)[position];
            for (std::size_t i = 0; i < bank.size(); ++i)
                if (operation_id(bank[i], section.bank, i) == wanted) {
                    items.append(operation_item(bank[i], section, number, wanted, content_root));
                    break;
                }
        }
    }
    return items;
}

// Walks the items rather than the answers, so an answer to a question outside the list is not
// counted. An answer whose text is empty counts as unanswered.
ChoiceProgress calculate_progress(const Value& items, const Value& answers)
{
    ChoiceProgress progress;
    if (!items.is_sequence())
        return progress;
    const Value& answer_map = records::map_or_empty(&answers);
    for (const Value& item : items.items()) {
        ++progress.total;
        const Value* answer = answer_map.get(mock_exam::member_text(item, "id"));
        if (answer && !config_text(*answer).empty())
            ++progress.answered;
    }
    progress.unanswered = progress.total - progress.answered;
    return progress;
}

AnswerSheetSummary answer_sheet_summary(std::int64_t total_questions, const Value& items, const Value& answers,
                                        const std::set<std::string>& marks)
{
    const ChoiceProgress progress = calculate_progress(items, answers);
    AnswerSheetSummary summary;
    // The larger figure wins, so questions that could not be loaded still show as open. With 38
    // items, a stated total of 40 and 10 answered, 30 are unanswered; that is why the figure is
    // computed anew instead of taken from the progress.
    summary.total = std::max(progress.total, total_questions);
    summary.answered = progress.answered;
    summary.unanswered = summary.total - summary.answered;
    // Marks are counted as given, without checking that they belong to one of the items.
    summary.marked = static_cast<std::int64_t>(marks.size());
    return summary;
}

std::string answer_sheet_summary_text(const AnswerSheetSummary& summary)
{
    const std::string gap = "      ";
    return "总题量：【" + std::to_string(summary.total) + "题】" + gap + "已作答：【" +
           std::to_string(summary.answered) + "题】" + gap + "未作答：【" + std::to_string(summary.unanswered) +
           "题】" + gap + "标记：【" + std::to_string(summary.marked) + "题】";
}

std::vector<AnswerSheetGroup> wps_answer_sheet_groups(const Value& sections)
{
    std::vector<AnswerSheetGroup> groups;
    if (!sections.is_sequence())
        return groups;
    for (const Value& section : sections.items()) {
        if (!section.is_map())
            continue;
        const double start = member_number(section.get("start_number"));
        const double end = member_number(section.get("end_number"));
        // Written as negated comparisons so that a NaN bound fails as well and the section is
        // skipped.
        if (!(start > 0) || !(end >= start))
            continue;
        AnswerSheetGroup group{mock_exam::member_text(section, "title"), {}};
        if (group.title.empty())
            group.title = mock_exam::member_text(section, "code");
        // Both ends are included, and fractions are cut off first: 41 to 43.9 gives 41, 42 and 43.
        for (auto n = static_cast<std::int64_t>(start); n <= static_cast<std::int64_t>(end); ++n)
            group.numbers.push_back(n);
        groups.push_back(std::move(group));
    }
    return groups;
}

Value question_picture_paths(const fs::path& content_root, const std::string& folder, const std::string& id)
{
    Value paths = Value::list();
    // The id becomes a single folder name in the path below, so an empty one, one with a
    // separator, or a dot name gives no pictures.
    if (id.empty() || id.find('/') != std::string::npos || id.find('\\') != std::string::npos || id == "." ||
        id == "..")
        return paths;
    // For the first operation section this is assets/basic_operation/<id>/images, relative to the
    // content root.
    const fs::path relative = fs::path("assets") / base::utf8_path(folder) / base::utf8_path(id) / "images";
    const fs::path images = content_root / relative;
    std::error_code error;
    std::vector<fs::path> found;
    // Pictures reached through a link inside the content root are none (and a linked picture file is skipped).
    if (base::first_link_below(content_root, relative))
        return paths;
    // The error_code forms keep a missing or unreadable folder from throwing: the loop ends and
    // the result holds whatever was found up to then.
    for (fs::directory_iterator it(images, error), end; !error && it != end; it.increment(error)) {
        // The extension is compared in lower case, so "1.PNG" is accepted too.
        const std::string extension = base::to_lower(base::path_utf8(it->path().extension()));
        if ((extension == ".png" || extension == ".jpg" || extension == ".jpeg" || extension == ".bmp" ||
             extension == ".gif") &&
            it->is_regular_file(error) && !it->is_symlink(error))
            found.push_back(it->path());
    }
    // Directory order is unspecified, so sorting makes the list repeatable. Names compare as text,
    // which puts "10.png" before "2.png".
    std::sort(found.begin(), found.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
    for (const fs::path& path : found)
        paths.append(base::path_utf8(path.lexically_normal()));
    return paths;
}

} // namespace zedo::mock_exam
