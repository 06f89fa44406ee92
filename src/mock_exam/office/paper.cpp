/*
 * Draws the questions of an Office exam and freezes them into one snapshot map with numbers,
 * scores and unique ids. `draw_wps_mock_exam` validates the config, gets each section's usable
 * records through the loaders, samples them and passes the selection to
 * `build_wps_paper_snapshot`, which validates the config again and so also accepts a selection
 * made elsewhere. The loaders come from banks inside the runtime config or from the process-wide
 * defaults; a registration affects only loader sets built after it. Sections marked pending need
 * no records and get placeholder questions. Rule breaks detected here are raised as
 * base::ValueError.
 */
#include "mock_exam/office/paper.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <cmath>
#include <set>

#include "base/errors.h"
#include "base/ids.h"
#include "base/numbers.h"
#include "base/text.h"
#include "internet_tools/wps_basic_operation_bank.h"
#include "internet_tools/wps_web_question_bank.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/office/paper_detail.h"
#include "shell/catalog_store.h"
#include "subjects/wps_banks/question_bank.h"
#include "wps_presentation_scoring/bank/question_bank.h"
#include "wps_word_scoring/wps_word_bank.h"

namespace zedo::mock_exam {
namespace {

[[noreturn]] void fail(const std::string& message)
{
    throw base::ValueError(message);
}

// The fallback covers a non-map, a missing key and a null value. An empty text that is present is
// returned as it is.
std::string text_or(const Value& map, const char* key, const std::string& fallback = "")
{
    const Value* value = map.is_map() ? map.get(key) : nullptr;
    return value != nullptr && !value->is_null() ? config_text(*value) : fallback;
}

// Values are stripped before the test, so one of only whitespace is passed over and the next key
// is tried.
std::string first_text(const Value& record, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        const std::string text = base::strip(text_or(record, key));
        if (!text.empty())
            return text;
    }
    return "";
}

// Tries the record's own texts, then its task lines, then a generated name. Tasks "A", blank and
// "B" give "A" and "B" on two lines, the blank one dropped; with nothing usable, question 3 of 选择题
// becomes "选择题第3题".
std::string display_title(const Value& record, const std::string& section_title, std::int64_t number)
{
    std::string title = first_text(record, {"title", "prompt", "source_text"});
    if (!title.empty())
        return title;
    const Value* tasks = record.get("tasks");
    if (tasks != nullptr && tasks->is_sequence()) {
        for (const Value& task : tasks->items()) {
            const std::string line = base::strip(task.is_map() ? first_text(task, {"text", "title"}) : config_text(task));
            if (!line.empty())
                title += (title.empty() ? "" : "\n") + line;
        }
    }
    return title.empty() ? section_title + "第" + std::to_string(number) + "题" : title;
}

// The fallback is the 1-based place in the selection, not in the bank, so it changes with the
// draw. It can also equal a real id: a record without ids at position 1 becomes "2", and a record
// with id "2" in the same section then makes the snapshot's duplicate check fail.
std::string source_id(const Value& record, std::size_t position)
{
    for (const char* key : {"internal_id", "id"}) {
        const Value* value = record.is_map() ? record.get(key) : nullptr;
        if (value != nullptr && !value->is_null() && !config_text(*value).empty())
            return config_text(*value);
    }
    return std::to_string(position + 1);
}

// A null `record` means a placeholder, for which `position` is not used. The section must come
// from a validated profile, because its `code` and `title` are dereferenced without a check.
Value entry(const Value& section, std::int64_t number, double score, const Value* record, std::size_t position)
{
    const std::string code = section.get("code")->as_text();
    const std::string title = section.get("title")->as_text();
    const bool pending = record == nullptr;
    const std::string source = pending ? "" : source_id(*record, position);
    return Value(base::Map{
        {"exam_id", pending ? code + ":pending:" + std::to_string(number) : code + ":" + source},
        {"source_id", source},
        {"number", number},
        {"section_code", code},
        {"bank_adapter", resolve_bank_adapter(section)},
        {"section_title", title},
        {"score", score},
        {"status", pending ? "pending" : "ready"},
        {"status_message", pending ? PENDING_MESSAGE : ""},
        {"title", pending ? std::string(PENDING_MESSAGE) : display_title(*record, title, number)},
        {"payload", pending ? Value::map() : *record},
    });
}

} // namespace

namespace detail {

// The section's records, as a list, from its loader; the choice loader gives a bank map.
Value::Items accepted_records(const Value& section, const OfficeLoaders& loaders)
{
    const std::string bank = resolve_bank_adapter(section);
    const auto loader = loaders.banks.find(bank);
    // An entry holding an empty std::function is refused like a missing one, since calling it
    // would throw std::bad_function_call without naming the section.
    if (loader == loaders.banks.end() || !loader->second)
        fail(section.get("title")->as_text() + "题库加载器未配置");
    Value loaded = loader->second();
    // The conditional builds a new Value before `loaded`, which holds `list`, is overwritten. A
    // bank map without `choice_questions` becomes an empty list.
    if (bank == "choice" && loaded.is_map()) {
        const Value* list = loaded.get("choice_questions");
        loaded = list != nullptr ? *list : Value::list();
    }
    Value::Items records;
    // A bank that is no sequence counts as empty; a draw then reports it as having too few
    // questions.
    if (!loaded.is_sequence())
        return records;
    const OfficeAdapter& adapter = get_wps_adapter(bank);
    // Filtering here keeps the bank order and means that counts and sampled positions refer to
    // usable records only.
    for (const Value& record : loaded.items()) {
        if (adapter.accepts(record, loaders.shipped_presentation))
            records.push_back(record);
    }
    return records;
}

// Either the section's own status or its adapter's status is enough. The draw skips such a
// section, and the snapshot allows it to have no selection.
bool pending_section(const Value& section)
{
    return text_or(section, "status", "ready") == "pending" ||
           get_wps_adapter(resolve_bank_adapter(section)).status == "pending";
}

} // namespace detail

namespace {

using detail::accepted_records;
using detail::pending_section;

// Returns text even when the config holds a number, so 15 becomes "15"; a missing or falsy code
// becomes "14".
Value config_subject(const Value& config)
{
    const Value* code = config.is_map() ? config.get("subject_code") : nullptr;
    return Value(code != nullptr && base::truthy(*code) ? config_text(*code) : "14");
}

// The presentation records that ship with the application, read once per process from the bank's default
// place and kept; a failed read is tried again on the next use. A concurrent first use reads them twice, which
// is harmless.
std::optional<Value> shipped_presentation_record(const std::string& id)
{
    static std::mutex lock;
    static std::shared_ptr<const Value> records;
    // This own shared_ptr keeps the list alive while it is searched after the lock is released.
    std::shared_ptr<const Value> current;
    {
        std::lock_guard guard(lock);
        current = records;
    }
    if (!current) {
        // The load runs outside the lock, so other callers do not wait on it, and `records` is set
        // only after it has returned.
        current = std::make_shared<const Value>(wps_presentation_scoring::load_wps_presentation_bank());
        std::lock_guard guard(lock);
        records = current;
    }
    if (!current->is_sequence())
        return std::nullopt;
    for (const Value& record : current->items()) {
        // Only ids stored as text can match; a numeric id is skipped even if its digits are the
        // same.
        const Value* own = record.get("id");
        if (own != nullptr && own->is_text() && own->as_text() == id)
            return record;
    }
    return std::nullopt;
}

} // namespace

namespace {

std::mutex& registered_mutex()
{
    static std::mutex mutex;
    return mutex;
}

// Both users hold `registered_mutex` while they touch this map. The function-local static is built
// on first use, so a registration during static initialisation does not depend on the order of
// translation units.
std::map<std::string, OfficeBankLoader>& registered_loaders()
{
    static std::map<std::string, OfficeBankLoader> loaders;
    return loaders;
}

} // namespace

// A second registration for the same adapter replaces the first. The five names that
// `default_office_loaders` sets itself override whatever was registered under them.
void register_default_office_loader(const std::string& adapter, OfficeBankLoader loader)
{
    const std::lock_guard lock(registered_mutex());
    registered_loaders()[adapter] = std::move(loader);
}

OfficeLoaders default_office_loaders()
{
    OfficeLoaders loaders;
    {
        const std::lock_guard lock(registered_mutex());
        // Copied under the lock, so the returned set can be used without it and does not see later
        // registrations.
        loaders.banks = registered_loaders();
    }
    loaders.shipped_presentation = shipped_presentation_record;
    loaders.banks["wps_word"] = [] { return wps_word_scoring::load_wps_word_bank(); };
    loaders.banks["wps_presentation_bank"] = [] { return wps_presentation_scoring::load_wps_presentation_bank(); };
    // The path is looked up when the loader is called, not when the set is built.
    loaders.banks["choice"] = [] {
        return subjects::load_wps_question_bank(shell::catalog_location().resource_dir / "wps_question_bank.json");
    };
    loaders.banks["basic_operation"] = [] { return internet_tools::load_wps_basic_operation_bank(); };
    loaders.banks["web"] = [] { return internet_tools::load_wps_web_question_bank(); };
    return loaders;
}

// Both bank entries must be maps; otherwise the full default set is used, with no mix of the two.
// When they are, an operation bank missing from the config gets no default: its adapter stays
// without a loader and `accepted_records` raises for a section that needs it.
OfficeLoaders loaders_from_runtime_config(const Value& config)
{
    const Value* choice = config.is_map() ? config.get("_subject_choice_bank") : nullptr;
    const Value* banks = config.is_map() ? config.get("_subject_operation_banks") : nullptr;
    if (choice == nullptr || !choice->is_map() || banks == nullptr || !banks->is_map())
        return default_office_loaders();
    OfficeLoaders loaders;
    loaders.shipped_presentation = default_office_loaders().shipped_presentation;
    loaders.banks["choice"] = [bank = *choice] { return bank; };
    // Pairs of adapter and bank key. One key can feed two adapters, as "word" does for `wps_word`
    // and `ms_word`, so the section's adapter decides which records are accepted.
    const std::pair<const char*, const char*> sources[] = {
        {"basic_operation", "basic"}, {"web", "web"},           {"wps_word", "word"},
        {"wps_spreadsheet", "spreadsheet"}, {"wps_presentation_bank", "presentation"}, {"ms_word", "word"},
        {"ms_excel", "spreadsheet"}, {"ms_powerpoint", "presentation"},
    };
    for (const auto& [adapter, key] : sources) {
        // Each loader captures its bank by value, so it does not depend on `config` staying alive.
        if (const Value* bank = banks->get(key))
            loaders.banks[adapter] = [copy = *bank] { return copy; };
    }
    return loaders;
}

// Splits the points in whole hundredths so that the shares add up exactly, with the remainder on
// the last question: 10 points over 3 questions is 1000, giving 333, 333 and 334. `count` must be
// at least 1, because it is a divisor and `back` needs an element.
std::vector<std::int64_t> office_question_hundredths(double section_points, std::int64_t count)
{
    const std::int64_t total =
        base::round_half_even(base::to_rational(section_points * 100)).get_si();
    std::vector<std::int64_t> shares(static_cast<std::size_t>(count), total / count);
    shares.back() += total - (total / count) * count;
    return shares;
}

// `selected_by_section` maps a section code to its chosen records, in the order in which they are
// to be numbered.
Value build_wps_paper_snapshot(const Value& config, const Value& selected_by_section, const std::string& strategy,
                               const Value& selections)
{
    const ExamProfile profile = validate_office_exam_profile(config);
    Value questions = Value::list();
    Value ids = Value::list();
    std::set<std::string> seen;
    for (const Value& section : profile.sections.items()) {
        const std::string code = section.get("code")->as_text();
        const std::string title = section.get("title")->as_text();
        const std::int64_t count = section.get("question_count")->as_int64();
        const std::int64_t start = section.get("start_number")->as_int64();
        const Value* selected = selected_by_section.is_map() ? selected_by_section.get(code) : nullptr;
        // No selection is accepted only for a pending section. A pending section that does have
        // one is built as ready questions from it.
        const bool placeholder = selected == nullptr || selected->is_null();
        if (placeholder && !pending_section(section))
            fail(title + "题目尚未选择");
        // The exact size is needed because the loop below indexes the selection up to `count`.
        if (!placeholder && (!selected->is_sequence() || static_cast<std::int64_t>(selected->items().size()) != count))
            fail(title + "选题数量必须为" + std::to_string(count));
        // The section score may be stored as an integer or a float, and each kind has its own
        // accessor.
        const std::vector<std::int64_t> shares =
            office_question_hundredths(section.get("section_score")->is_int()
                                           ? section.get("section_score")->as_int().get_d()
                                           : section.get("section_score")->as_float(),
                                       count);
        for (std::int64_t k = 0; k < count; ++k) {
            const Value* record = placeholder ? nullptr : &selected->items()[static_cast<std::size_t>(k)];
            // Numbers run on from the section's start number, and the hundredths turn back into
            // points here: a share of 334 becomes 3.34.
            Value question = entry(section, start + k, static_cast<double>(shares[static_cast<std::size_t>(k)]) / 100.0,
                                   record, static_cast<std::size_t>(k));
            // The id must be read before `question` is moved into the list below.
            seen.insert(question.get("exam_id")->as_text());
            ids.append(*question.get("exam_id"));
            questions.append(std::move(question));
        }
    }
    // `seen` drops duplicates while `ids` keeps them, so the two sizes differ when an id repeats:
    // three questions with one repeated id give 2 against 3. The first comparison also catches a
    // total that differs from the profile.
    if (static_cast<std::int64_t>(seen.size()) != profile.question_count || ids.items().size() != seen.size())
        fail("一级WPS抽题结果必须包含" + std::to_string(profile.question_count) + "个不重复题位");
    // Each call makes a new paper id and time, so the same selection built twice gives two
    // distinct papers.
    return Value(base::Map{{"schema_version", 3}, {"paper_id", base::uuid4()}, {"created_at", wall_clock_seconds()},
                           {"subject_code", config_subject(config)}, {"strategy", strategy},
                           {"selections", selections.is_map() ? selections : Value::map()}, {"question_ids", ids},
                           {"questions", questions}, {"sections", profile.sections},
                           {"duration_minutes", profile.duration_minutes}, {"total_score", profile.total_score}});
}

Value draw_wps_mock_exam(const Value& config, const PaperRandom& random, const std::optional<OfficeLoaders>& loaders)
{
    const ExamProfile profile = validate_office_exam_profile(config);
    const std::vector<std::string>& supported = supported_random_exam_section_codes();
    std::string unsupported;
    // Codes are collected over all sections before any bank is loaded, so one error names every
    // unsupported section.
    for (const Value& section : profile.sections.items()) {
        const std::string& code = section.get("code")->as_text();
        if (std::find(supported.begin(), supported.end(), code) == supported.end())
            unsupported += (unsupported.empty() ? "" : ", ") + code;
    }
    if (!unsupported.empty())
        fail("section is not configured for the current random exam: " + unsupported);
    const OfficeLoaders sources = loaders ? *loaders : default_office_loaders();
    // An empty `random` falls back to the system source; passing one lets the caller control the
    // draw.
    const PaperRandom source = random ? random : system_random();
    base::Map selected;
    for (const Value& section : profile.sections.items()) {
        // Leaving the section out of `selected` is what makes the snapshot fill it with
        // placeholders.
        if (pending_section(section))
            continue;
        const Value::Items records = accepted_records(section, sources);
        const auto count = static_cast<std::size_t>(section.get("question_count")->as_int64());
        // Checked before sampling, and against the accepted records, so a large bank can still
        // fail here if its adapter rejects too many.
        if (records.size() < count) {
            fail(section.get("title")->as_text() + "题库数量不足：需要" + std::to_string(count) + "题，实际" +
                 std::to_string(records.size()) + "题");
        }
        Value chosen = Value::list();
        for (const std::size_t position : detail::sample_positions(records.size(), count, source))
            chosen.append(records[position]);
        selected.set(section.get("code")->as_text(), std::move(chosen));
    }
    // Sampling works on positions, so two bank records that share an id can both be chosen; the
    // snapshot's duplicate check then rejects the paper.
    return build_wps_paper_snapshot(config, Value(std::move(selected)), "random");
}

} // namespace zedo::mock_exam
