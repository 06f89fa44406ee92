// The normalisation of a Python exam configuration and the records' shared rules.

#include <set>

#include "base/numbers.h"
#include "base/text.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/python/paper.h"
#include "mock_exam/python/paper_detail.h"
#include "platform/environment.h"

namespace zedo::mock_exam {
namespace detail {

// The returned reference stays valid because the fallback is a static. A catalogue or bank of the
// wrong type reads as an empty bank, so callers can look up keys without testing for null.
const Value& python_bank(const Value& catalog)
{
    static const Value kEmpty = Value::map();
    const Value* bank = catalog.is_map() ? catalog.get("python_question_bank") : nullptr;
    return bank != nullptr && bank->is_map() ? *bank : kEmpty;
}

const Value::Items& bank_list(const Value& bank, std::string_view key)
{
    static const Value::Items kNone;
    const Value* list = bank.get(key);
    return list != nullptr && list->is_list() ? list->items() : kNone;
}

// An absent or null id falls back to the zero-based position, so the eighth record becomes "7".
// Callers must pass the index in the full bank list, not in a filtered one, or the same record
// would get two ids.
std::string record_id(const Value& record, std::size_t position)
{
    const Value* id = record.is_map() ? record.get("internal_id") : nullptr;
    if (id != nullptr && !id->is_null())
        return config_text(*id);
    return std::to_string(position);
}

std::string text_member(const Value& record, const char* key)
{
    return member_text(record, key);
}

// A usable question shows something (a title that is not just whitespace, or an image) and offers
// 2 to 7 options. The option letters need not be consecutive: A and C alone pass.
bool usable_choice(const Value& record)
{
    if (!record.is_map())
        return false;
    const bool content = !base::strip(text_member(record, "title")).empty() ||
                         !text_member(record, "question_image").empty() || !text_member(record, "title_image").empty();
    const Value* options = record.get("options");
    if (!content || options == nullptr || !options->is_map())
        return false;
    const std::size_t size = options->as_map().size();
    if (size < 2 || size > 7)
        return false;
    // One bad key, such as "a" or "AB", rejects the whole record, not just that option.
    for (const base::MapEntry& entry : options->as_map()) {
        const std::string letter = config_text(entry.key);
        if (letter.size() != 1 || letter[0] < 'A' || letter[0] > 'G')
            return false;
    }
    return true;
}

// Positions are zero-based and follow the order of the standard 46-question paper: 40 × 1, 3 × 5,
// then 10, 15 and 20, which makes 100 points.
std::int64_t standard_points(std::int64_t position)
{
    if (position < 40)
        return 1;
    if (position < 43)
        return 5;
    if (position == 43)
        return 10;
    if (position == 44)
        return 15;
    return 20;
}

bool native_points(std::string_view section_code, double points)
{
    if (section_code == "choice")
        return points == 1;
    if (section_code == "basic_operation")
        return points == 5;
    if (section_code == "simple_application")
        return points == 10 || points == 15;
    return points == 20;
}

// A missing or non-numeric score counts as 0, so a filter for 10 or 15 points passes over such a
// record without an error.
double number_of(const Value* value)
{
    if (value == nullptr || !value->is_number())
        return 0;
    if (value->is_int())
        return value->as_int().get_d();
    if (value->is_float())
        return value->as_float();
    // Decimals do not come from JSON banks; they count by their general text.
    return base::to_double(value->as_decimal().to_rational());
}

} // namespace detail

namespace {

[[noreturn]] void fail(const std::string& message)
{
    throw PythonPaperError(message);
}

// The test is on the type as well as the range: 120.0 is refused because it is not an integer, and
// so is an integer that small_int cannot deliver.
bool integer_between(const Value* value, std::int64_t low, std::int64_t high)
{
    if (value == nullptr || !value->is_int())
        return false;
    const auto number = value->small_int();
    return number && *number >= low && *number <= high;
}

const Value* configured_section(const Value* sections, std::string_view code)
{
    if (sections == nullptr || !sections->is_list())
        return nullptr;
    for (const Value& section : sections->items()) {
        const Value* own = section.get("code");
        if (section.is_map() && own != nullptr && config_text(*own) == code)
            return &section;
    }
    return nullptr;
}

// Both sizes are tested because the set alone hides repeats: five entries with one code repeated
// still give a set of 4. The order of the sections is free here.
void check_section_codes(const Value& sections)
{
    std::set<std::string> codes;
    for (const Value& section : sections.items()) {
        const Value* code = section.is_map() ? section.get("code") : nullptr;
        codes.insert(code != nullptr ? config_text(*code) : std::string());
    }
    bool complete = codes.size() == 4 && sections.items().size() == 4;
    for (const auto& known : detail::PYTHON_SECTIONS)
        complete = complete && codes.contains(known.code);
    if (!complete)
        fail("二级Python模拟考试须包含四种完整题型");
}

} // namespace

// The last line prices simple application questions in pairs of 10 and 15, with an odd one out
// worth 10: a count of 3 gives 25 + 10 = 35. configured_draw alternates the two values in the same
// way, so both must change together.
std::int64_t python_section_points(const std::string& code, std::int64_t count)
{
    if (code == "choice")
        return count;
    if (code == "basic_operation")
        return count * 5;
    if (code == "comprehensive_application")
        return count * 20;
    return 25 * (count / 2) + 10 * (count % 2);
}

Value python_exam_config(const Value& config)
{
    Value normalised = config.is_map() ? config : Value::map();
    const Value* sections = normalised.get("sections");
    // A missing or empty list selects the defaults for the whole paper, while a non-empty one must
    // name all the sections.
    const bool configured = sections != nullptr && sections->is_list() && !sections->items().empty();
    if (configured)
        check_section_codes(*sections);
    const Value* duration = normalised.get("duration_minutes");
    // Only an absent key takes the default of 120. A key that is present but null is not an
    // integer and throws.
    if (duration != nullptr && !integer_between(duration, 1, 600))
        fail("模拟考试时长须为1至600分钟的整数");
    std::int64_t minutes = duration != nullptr ? duration->as_int64() : 120;
    // The override applies after the check, so an invalid duration still throws, and values of the
    // variable other than "2" have no effect.
    const auto test_minutes = platform::process_env("KARVO_ZEDO_PYTHON_EXAM_TEST_MINUTES");
    if (test_minutes && *test_minutes == "2")
        minutes = 2;
    Value result = Value::list();
    std::int64_t total_count = 0;
    std::int64_t total = 0;
    // Walking the known table fixes the order of the result whatever order the input had. count_of
    // in the draw reads sections by index and depends on this.
    for (const auto& known : detail::PYTHON_SECTIONS) {
        const Value* own = configured_section(configured ? sections : nullptr, known.code);
        // Starting from the configured section keeps its extra keys, while the computed keys below
        // overwrite incoming ones such as score_each.
        Value section = own != nullptr ? *own : Value::map();
        const Value* count_value = section.get("question_count");
        if (count_value != nullptr && !integer_between(count_value, 1, 100))
            fail(std::string(known.title) + "题量须为1至100的整数");
        const std::int64_t count = count_value != nullptr ? count_value->as_int64() : known.default_count;
        const std::int64_t points = python_section_points(known.code, count);
        base::Map& map = section.as_map();
        map.set("code", known.code);
        map.set("title", known.title);
        map.set("question_count", count);
        // This is an average, not the worth of one question: two simple application questions
        // share 25 points, giving 12.5 each.
        map.set("score_each", static_cast<double>(points) / static_cast<double>(count));
        map.set("section_score", points);
        map.set("question_bank", "python_question_bank");
        map.set("bank_key", known.bank_key);
        map.set("status", "ready");
        result.append(std::move(section));
        total_count += count;
        total += points;
    }
    // Each section may hold 100 questions on its own, so the sum needs its own limit.
    if (total_count > 200)
        fail("模拟考试总题量不能超过200题");
    // The sections and duration pointers refer into this map, so it is written only after the loop
    // has finished reading them.
    base::Map& map = normalised.as_map();
    map.set("duration_minutes", minutes);
    map.set("total_score", total);
    map.set("sections", std::move(result));
    return normalised;
}

} // namespace zedo::mock_exam
