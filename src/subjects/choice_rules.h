#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"

// The record rules that the catalogue's choice banks share (subjects 35, 65 and 66): how answers, exam sessions
// and options are read from a raw record.
namespace zedo::subjects {

using base::Value;

/// Splits a text at ",", "，", "；" and ";", trims the pieces and drops the empty ones.
std::vector<std::string> split_choice_text(std::string_view text);

/// Answer labels: a text is split as above; a list gives its entries turned into text; each is trimmed and
/// upper-cased and empty ones are dropped. Anything else gives no answers. Returns a list value.
Value answer_labels(const Value* raw);

/// Exam sessions: a text is split as above, a list is taken entry by entry, a single number is one entry; each
/// piece that reads as a whole number is kept. When nothing is kept the result is [`fallback`].
Value exam_session_list(const Value* raw, long long fallback);

/// The options of a raw record, read for the labels `first` to `last`. Options come from a mapping, or from a
/// list of {label, text} entries (labels trimmed and upper-cased). With `flat_keys` a label missing there is
/// read from the member "option_x" (x the lower-case label), and its image likewise from "option_x_image".
/// A label with a text or an image is an option; labels with an image also enter `option_images`.
struct ChoiceOptions {
    Value options = Value::map();
    Value option_images = Value::map();
};
ChoiceOptions read_choice_options(const Value& raw, char first, char last, bool flat_keys);

/// The options A, B, C and D with empty texts, for records that come without any option.
Value empty_abcd_options();

/// The option mapping of a raw record's `options`: a mapping as it is, a list of {label, text} entries turned
/// into a mapping by trimmed, upper-cased label, anything else empty.
Value raw_option_map(const Value& raw);

} // namespace zedo::subjects
