// The content-check lint "every office step says what to do with its values": for each step of each office
// question, the values its rules check must be named by the step's own text or by the question's prompt.
#pragma once

#include <string>
#include <vector>

#include "base/value.h"

namespace zedo::cli {

/// One value a step checks that neither its text nor its question's prompt names.
struct UnnamedValue {
    std::string question; // bank kind and question id: "word WPSWORD-Q001"
    std::string step;     // step id, empty for a question scored as a whole
    std::string missing;  // what the text should name: "黑体", "K2", "居中"
};

/// The offenders of the operation and chapter banks of a validated subject package (`resources` as
/// `validate_subject_package` returns them), in bank order. A step without a text of its own (none, or only
/// "第N步") is an offender too, its missing value "步骤说明".
std::vector<UnnamedValue> unnamed_office_values(const base::Value& resources);

} // namespace zedo::cli
