#pragma once

#include <optional>
#include <string>

#include "base/value.h"

// Number conversions of rule values in the scripts' manner: numbers, flags and number-like texts convert to
// floating-point numbers; anything else does not.
namespace zedo::wps_word_scoring {

/// The value as a floating-point number (a flag as 0 or 1, a text parsed after trimming), or nothing.
std::optional<double> to_float(const base::Value& value);
/// The same, raising ValueError "could not convert ... to float" when the value does not convert.
double float_of(const base::Value& value);
/// The items of a list or tuple; an empty list for null or any other value.
const base::Value::Items& sequence_items(const base::Value* value);
/// The value as the scripts print it: a text as it is, null as "None", flags as "True"/"False", other values
/// in their JSON form.
std::string value_text(const base::Value& value);

} // namespace zedo::wps_word_scoring
