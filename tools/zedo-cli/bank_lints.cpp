/*
 * Checks a subject's question banks and returns one line of text per fault, so an empty result
 * means that nothing was found. Two of the checks walk the choice, operation and chapter banks
 * through each_bank, while the Python check looks up its three operation banks by key and also
 * reads the scoring configuration and the starter folders on disk. All of them name a question
 * through label, and a fault in one question does not stop the walk over the rest.
 */
#include "bank_lints.h"

#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "base/paths.h"
#include "base/record_text.h"
#include "base/text.h"
#include "pages/exam_sessions.h"
#include "subjects/python/scoring_config.h"

namespace zedo::cli {
namespace {

namespace fs = std::filesystem;
using base::Value;

/// Calls `visit` with the name and list of every bank of questions in `resources`: the lists of the choice
/// bank, and the operation and chapter banks.
void each_bank(const Value& resources, const std::function<void(const std::string&, const Value::Items&)>& visit)
{
    // A holder may be absent or carry other entries than questions. Only the first item is tested
    // for being a map, which is enough to pass over empty lists and lists of plain values.
    const auto lists = [&](const Value* holder) {
        if (holder == nullptr || !holder->is_map())
            return;
        for (const auto& entry : holder->as_map()) {
            if (entry.value.is_sequence() && !entry.value.items().empty() && entry.value.items().front().is_map())
                visit(entry.key.as_text(), entry.value.items());
        }
    };
    lists(resources.get("choice_bank"));
    lists(resources.get("operation_banks"));
    lists(resources.get("chapter_banks"));
}

// Counts from 1 for the reader: index 2 of "choice_questions" with id 5003 gives "choice_questions
// #3 (5003)". internal_id goes before id, and without either the brackets are left out.
std::string label(const std::string& bank, std::size_t index, const Value& record)
{
    std::string id = base::member_text(record, "internal_id");
    if (id.empty())
        id = base::member_text(record, "id");
    return bank + " #" + std::to_string(index + 1) + (id.empty() ? "" : " (" + id + ")");
}

/// What the question asks: its title (else its prompt) and its picture.
std::string instruction(const Value& record)
{
    std::string text = base::strip(base::member_text(record, "title"));
    if (text.empty())
        text = base::strip(base::member_text(record, "prompt"));
    // A picture alone is no instruction; the empty result tells repeated_instructions to skip the
    // record, so questions without text are not reported as repeating each other.
    if (text.empty())
        return {};
    // The picture is part of the key, so two questions with the same title but different pictures
    // count as different.
    return text + "\n" + base::strip(base::member_text(record, "question_image"));
}

// The condition types that do not count as running the program. Every type outside this set does,
// so a new type that only inspects files has to be added here.
const std::set<std::string> SOURCE_TYPES = {"代码填空题", "?????", "文件内容题"};

/// Whether a point (or one of its branches) runs the student's program.
bool runs_program(const Value& point)
{
    // An entry without a condition_type takes the value handed in: false for the point itself, and
    // the point's own result for its branches.
    const auto runs = [](const Value& entry, bool inherited) {
        const Value* type = entry.get("condition_type");
        if (type == nullptr)
            return inherited;
        return !SOURCE_TYPES.contains(type->is_text() ? type->as_text() : base::member_text(entry, "condition_type"));
    };
    const bool own = runs(point, false);
    if (own)
        return true;
    // Reached only when the point itself does not run the program; one branch that does is enough.
    const Value* branches = point.get("alternatives");
    if (branches != nullptr && branches->is_list())
        for (const Value& branch : branches->items())
            if (branch.is_map() && runs(branch, own))
                return true;
    return false;
}

} // namespace

std::vector<std::string> repeated_instructions(const Value& resources)
{
    std::vector<std::string> faults;
    each_bank(resources, [&](const std::string& bank, const Value::Items& records) {
        // Made anew for each bank, so the same question in two banks is no fault.
        std::map<std::string, std::size_t> first;
        for (std::size_t i = 0; i < records.size(); ++i) {
            const std::string asked = instruction(records[i]);
            if (asked.empty())
                continue;
            // emplace leaves an existing entry alone, so later repeats all point to the first one:
            // equal questions at #3, #12 and #20 give two lines, both naming #3.
            const auto [at, fresh] = first.emplace(asked, i);
            if (!fresh)
                faults.push_back(label(bank, i, records[i]) + " repeats " + label(bank, at->second, records[at->second]));
        }
    });
    return faults;
}

std::vector<std::string> undated_sittings(const Value& resources)
{
    std::vector<std::string> faults;
    each_bank(resources, [&](const std::string& bank, const Value::Items& records) {
        for (std::size_t i = 0; i < records.size(); ++i) {
            const Value* sittings = records[i].get("exam_sessions");
            if (sittings == nullptr || !sittings->is_sequence())
                continue;
            for (const Value& sitting : sittings->items()) {
                // A boolean is turned down before the conversion and so is reported like any other
                // value that gives no whole number.
                const auto number = sitting.is_bool() ? std::nullopt : base::whole_number_of(sitting);
                // The text compared here must stay the same as the one choice_session_date gives
                // for a sitting without a date, or such sittings pass unnoticed.
                if (!number || pages::choice_session_date(*number) == "待配置")
                    faults.push_back(label(bank, i, records[i]) + ": " + base::text_of(&sitting));
            }
        }
    });
    return faults;
}

std::vector<std::string> python_program_faults(const Value& resources)
{
    std::vector<std::string> faults;
    const fs::path root = base::utf8_path(base::member_text(resources, "content_root"));
    const Value* banks = resources.get("operation_banks");
    for (const char* bank : {"basic", "simple", "comprehensive"}) {
        const Value* records = banks != nullptr ? banks->get(bank) : nullptr;
        for (std::size_t i = 0; records != nullptr && records->is_sequence() && i < records->items().size(); ++i) {
            const Value& record = records->items()[i];
            const std::string where = label(bank, i, record);
            // A configuration that cannot be loaded gives one line with the loader's message, and
            // the question's other checks are skipped because they need its points.
            Value config;
            try {
                config = subjects::load_scoring_config(record, root);
            } catch (const std::exception& error) {
                faults.push_back(where + ": " + error.what());
                continue;
            }
            bool runs = false;
            // A set, so a file that several points name is looked for once and reported once.
            std::set<std::string> files;
            for (const Value& point : config.get("points")->items()) {
                runs = runs || runs_program(point);
                const std::string target = base::strip(base::member_text(point, "target_file"));
                if (!target.empty())
                    files.insert(target);
            }
            if (!runs)
                faults.push_back(where + ": no point runs the program");
            const std::string starter = base::strip(base::member_text(record, "raw_materials_folder"));
            // Passing an error code keeps the file system calls from throwing; a path that cannot
            // be examined counts as missing.
            std::error_code error;
            if (starter.empty() || !fs::is_directory(root / base::utf8_path(starter), error)) {
                faults.push_back(where + ": no starter folder" + (starter.empty() ? "" : " " + starter));
                // Without the folder each file would be reported as lacking too, so the one line
                // stands for them all.
                continue;
            }
            for (const std::string& file : files)
                if (!fs::is_regular_file(root / base::utf8_path(starter) / base::utf8_path(file), error))
                    faults.push_back(where + ": the starter folder lacks " + file);
        }
    }
    return faults;
}

} // namespace zedo::cli
