#pragma once

#include <cstddef>
#include <string_view>

namespace zedo::formats {

/// Whether a "<" at a position in [begin, end) of `bytes` starts "<!doctype" or "<!entity" in any of the
/// encodings that has_doctype_or_entity() covers. The pattern may reach past `end` (and, for the wider
/// encodings, start up to three bytes before the "<"), so that screening a document piece by piece finds
/// exactly what screening it whole finds.
bool declaration_starts_in(std::string_view bytes, std::size_t begin, std::size_t end);

} // namespace zedo::formats
