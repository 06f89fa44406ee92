#pragma once

#include <string>
#include <string_view>

namespace zedo::subjects {

/// The text trimmed of white space at both ends, as every content reader of the subject modules trims.
std::string trim_text(std::string_view text);

} // namespace zedo::subjects
