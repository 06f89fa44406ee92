#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "base/value.h"

// The subject's mock-exam block in the subject catalogue, checked before an exam is offered, and the few
// questions every exam window asks of a configuration.
namespace zedo::mock_exam {

using base::Value;

/// A catalogue block that cannot run an exam: a stable `code` and the Chinese message shown by the home.
class MockExamConfigError : public base::UserFacingError {
public:
    using UserFacingError::UserFacingError;
};

/// The subject's validated mock-exam block: the catalogue's own map, not a copy, so callers copy it before
/// they add keys. Throws MockExamConfigError with the code of the first rule the block breaks.
Value& load_mock_exam_config(Value& catalog, std::string_view subject_code);

/// Whether a subject code names the Office shell: "14" or "15", or a config whose `exam_shell` is
/// "office_suite".
bool is_office_suite_exam(std::string_view subject_code, const Value* config = nullptr);

/// A value as the configuration compares it with a code: texts as they are, numbers in decimals.
std::string config_text(const Value& value);

/// Whether a configuration field counts as given: present, not null and not the empty text.
bool config_field_present(const Value& map, std::string_view key);

/// A positive integer of a configuration (a truth value is none); empty when the value is anything else.
std::optional<std::int64_t> positive_integer(const Value* value);

/// A map member as text (see `config_text`); empty when absent, null or when `map` is no map.
std::string member_text(const Value& map, std::string_view key);

/// A number's value as a double (a truth value is none); NaN for anything else, null included.
double member_number(const Value* value);

/// Whether a map member is the truth value true (the exam's shared flags); false for anything else.
bool member_flag(const Value& map, std::string_view key);

/// A map member naming a folder: its text as a path, none when empty or absent.
std::optional<std::filesystem::path> member_path(const Value& map, std::string_view key);

/// The wall clock in seconds since the epoch.
double wall_clock_seconds();

} // namespace zedo::mock_exam
