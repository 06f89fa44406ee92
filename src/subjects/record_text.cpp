#include "subjects/record_text.h"

namespace zedo::subjects {

std::string trim_text(std::string_view text) {
    // FIXME: delegate to the shared Unicode trim of base/text.h once it is available; this covers ASCII only.
    const char* blanks = " \t\n\r\v\f\x1c\x1d\x1e\x1f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

} // namespace zedo::subjects
