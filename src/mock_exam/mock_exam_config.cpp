/*
 * Finds a subject's mock exam block in the loaded catalogue and checks it before handing it out;
 * small readers for loosely typed maps follow. The check runs from catalogue to subject, block and
 * sections and stops at the first broken rule with a MockExamConfigError. Each section's fields
 * are tested for presence before they are read, and its points are added up against the declared
 * total. The readers give an empty, false or NaN result for unusable members.
 */
#include "mock_exam/mock_exam_config.h"

#include <chrono>
#include <cmath>
#include <vector>

#include "base/numbers.h"
#include "base/paths.h"

#include "services/learning/practice_tracker.h"

namespace zedo::mock_exam {
namespace {

[[noreturn]] void fail(const char* code, const std::string& message)
{
    throw MockExamConfigError(code, message);
}

std::string join(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& name : names)
        out += (out.empty() ? "" : ", ") + name;
    return out;
}

// The catalogue subject row of the code, the first one whose code as text matches.
Value* find_subject(Value& catalog, std::string_view subject_code)
{
    Value* subjects = catalog.as_map().find("subjects");
    if (subjects == nullptr || !subjects->is_sequence())
        return nullptr;
    for (Value& subject : subjects->items()) {
        const Value* code = subject.get("code");
        if (subject.is_map() && code != nullptr && config_text(*code) == subject_code)
            return &subject;
    }
    return nullptr;
}

// Gathers the missing names so that one error lists them together, for example "adapter,
// score_each" for a pending section with neither. It must run before the other section checks,
// which dereference these fields without a null test.
void require_fields(const Value& section, bool pending)
{
    std::vector<std::string> missing;
    std::vector<const char*> fields = {"code", "title", "question_count"};
    if (pending) {
        fields.push_back("adapter");
    } else {
        fields.push_back("question_bank");
        fields.push_back("bank_key");
    }
    if (!config_field_present(section, "section_score"))
        fields.push_back("score_each");
    for (const char* field : fields) {
        if (!config_field_present(section, field))
            missing.emplace_back(field);
    }
    if (!missing.empty())
        fail("SECTION_FIELD_REQUIRED", "题型配置缺少字段：" + join(missing) + "。");
}

// section_score covers the whole section and wins over score_each. Without it, 20 questions at 2
// points each give 20 * 2 = 40.
std::int64_t section_points(const Value& section, const std::string& title, std::int64_t count)
{
    if (!config_field_present(section, "section_score")) {
        const auto each = positive_integer(section.get("score_each"));
        if (!each)
            fail("INVALID_SECTION_SCORE", title + " 的单题分值配置无效。");
        return count * *each;
    }
    const auto points = positive_integer(section.get("section_score"));
    if (!points)
        fail("INVALID_SECTION_SCORE", title + " 的题型分值配置无效。");
    return *points;
}

// Two lookups lead to the list: question_bank names a key of the catalogue and bank_key a key
// inside that bank. Exactly count questions are enough.
void check_bank(const Value& catalog, const Value& section, const std::string& title, std::int64_t count)
{
    const Value* bank = catalog.get(config_text(*section.get("question_bank")));
    if (bank == nullptr || !bank->is_map())
        fail("QUESTION_BANK_NOT_FOUND", "未找到 " + title + " 的题库。");
    const Value* list = bank->get(config_text(*section.get("bank_key")));
    if (list == nullptr || !list->is_list())
        fail("QUESTION_LIST_NOT_FOUND", "未找到 " + title + " 的题目列表。");
    const auto available = static_cast<std::int64_t>(list->items().size());
    if (available < count) {
        fail("QUESTION_BANK_INSUFFICIENT", title + " 需要 " + std::to_string(count) + " 题，当前题库只有 " +
                                               std::to_string(available) + " 题。");
    }
}

// Checks one section and gives its points.
std::int64_t check_section(const Value& catalog, const Value& section)
{
    if (!section.is_map())
        fail("INVALID_SECTION", "模拟考试题型配置格式无效。");
    const Value* status = section.get("status");
    const bool pending = status != nullptr && config_text(*status) == "pending";
    require_fields(section, pending);
    const std::string title = config_text(*section.get("title"));
    const auto count = positive_integer(section.get("question_count"));
    if (!count)
        fail("INVALID_QUESTION_COUNT", title + " 的题量配置无效。");
    const std::int64_t points = section_points(section, title, *count);
    const Value* external = section.get("external_bank");
    // A pending section or one with a truthy external_bank skips the catalogue lookup, yet its
    // count and points are still checked and enter the total.
    if (!pending && !(external != nullptr && base::truthy(*external)))
        check_bank(catalog, section, title, *count);
    return points;
}

} // namespace

std::string config_text(const Value& value)
{
    return services::learning_value_text(value);
}

// Zero and false count as present, so a question_count of 0 passes the field check and is then
// refused by positive_integer.
bool config_field_present(const Value& map, std::string_view key)
{
    const Value* value = map.get(key);
    return value != nullptr && !value->is_null() && !(value->is_text() && value->as_text().empty());
}

// Numbers written as text or as floats are refused, not converted. An integer for which small_int
// yields nothing fails like zero or a negative one.
std::optional<std::int64_t> positive_integer(const Value* value)
{
    if (value == nullptr || !value->is_int())
        return std::nullopt;
    const auto number = value->small_int();
    if (!number || *number <= 0)
        return std::nullopt;
    return number;
}

// The result refers into the caller's catalogue: it must not outlive that value, and a change made
// through it changes the catalogue itself.
Value& load_mock_exam_config(Value& catalog, std::string_view subject_code)
{
    if (!catalog.is_map())
        fail("CATALOG_REQUIRED", "题库配置尚未加载。");
    Value* subject = find_subject(catalog, subject_code);
    if (subject == nullptr)
        fail("SUBJECT_CONFIG_NOT_FOUND", "未找到当前科目的配置。");
    Value* block = subject->as_map().find("mock_exam");
    if (block == nullptr || !block->is_map())
        fail("MOCK_EXAM_NOT_CONFIGURED", "当前科目尚未配置模拟考试。");
    const Value* enabled = block->get("enabled");
    // Anything but a real true closes the exam, a missing flag included. Testing this before
    // duration and sections lets a disabled exam be incomplete and still show its own message.
    if (enabled == nullptr || !enabled->is_bool() || !enabled->as_bool()) {
        const Value* message = block->get("disabled_message");
        const bool has_message = message != nullptr && message->is_text() && !message->as_text().empty();
        fail("MOCK_EXAM_DISABLED", has_message ? message->as_text() : "当前科目暂未开放模拟考试。");
    }
    if (!positive_integer(block->get("duration_minutes")))
        fail("INVALID_DURATION", "模拟考试时长配置无效。");
    const auto total = positive_integer(block->get("total_score"));
    if (!total)
        fail("INVALID_TOTAL_SCORE", "模拟考试总分配置无效。");
    const Value* sections = block->get("sections");
    if (sections == nullptr || !sections->is_list() || sections->items().empty())
        fail("SECTIONS_REQUIRED", "模拟考试尚未配置题型。");
    std::int64_t sum = 0;
    for (const Value& section : sections->items())
        sum += check_section(catalog, section);
    if (sum != *total) {
        fail("TOTAL_SCORE_MISMATCH", "题型分值合计为 " + std::to_string(sum) + " 分，与总分 " +
                                         std::to_string(*total) + " 分不一致。");
    }
    return *block;
}

std::string member_text(const Value& map, std::string_view key)
{
    const Value* value = map.is_map() ? map.get(key) : nullptr;
    return value != nullptr && !value->is_null() ? config_text(*value) : std::string();
}

bool member_flag(const Value& map, std::string_view key)
{
    const Value* value = map.is_map() ? map.get(key) : nullptr;
    return value != nullptr && value->is_bool() && value->as_bool();
}

std::optional<std::filesystem::path> member_path(const Value& map, std::string_view key)
{
    const std::string text = member_text(map, key);
    return text.empty() ? std::nullopt : std::optional<std::filesystem::path>(base::utf8_path(text));
}

// NaN stands for "no number". It compares unequal even to itself, so a caller has to test for it
// with std::isnan and not with ==.
double member_number(const Value* value)
{
    if (value == nullptr || !value->is_number())
        return std::nan("");
    if (value->is_int())
        return value->as_int().get_d();
    if (value->is_float())
        return value->as_float();
    return base::to_double(value->as_decimal().to_rational());
}

// Fractional seconds since the Unix epoch. The system clock can be set back, so a later reading
// may be smaller than an earlier one.
double wall_clock_seconds()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Codes 14 and 15 are decided before the configuration is looked at, so it may be null for them;
// for other codes null gives false.
bool is_office_suite_exam(std::string_view subject_code, const Value* config)
{
    if (subject_code == "14" || subject_code == "15")
        return true;
    if (config == nullptr || !config->is_map())
        return false;
    const Value* shell = config->get("exam_shell");
    return shell != nullptr && shell->is_text() && shell->as_text() == "office_suite";
}

} // namespace zedo::mock_exam
