/*
 * Turns an automation value into text by testing the variant's alternatives in turn; what is left
 * at the end is an object.
 */
#include "platform/automation.h"

#include <charconv>

namespace zedo::platform {

std::string automation_value_text(const AutomationValue& value)
{
    if (std::holds_alternative<std::monostate>(value)) {
        return "None";
    }
    if (const bool* flag = std::get_if<bool>(&value)) {
        return *flag ? "True" : "False";
    }
    if (const std::int64_t* number = std::get_if<std::int64_t>(&value)) {
        return std::to_string(*number);
    }
    if (const double* real = std::get_if<double>(&value)) {
        char buffer[32];
        // Gives the shortest text that reads back as the same double, so 2.0 becomes "2".
        auto result = std::to_chars(buffer, buffer + sizeof buffer, *real);
        return std::string(buffer, result.ptr);
    }
    if (const std::string* text = std::get_if<std::string>(&value)) {
        return *text;
    }
    return "<object>";
}

} // namespace zedo::platform
