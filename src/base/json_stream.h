#pragma once

#include <iosfwd>
#include <memory>
#include <string_view>

#include "base/json.h"
#include "base/value.h"

namespace zedo::base::json {

class Writer;

/// Writes JSON text to a stream while it is made, sending it on a buffer at a time, so that the text of a large
/// tree is never held whole. Whole values are written with `value`; an object whose members the caller makes
/// one by one (say, records made on demand) is written with `begin_object`, `key` and `end_object`, and the
/// caller orders its members itself. With `tagged_decimals`, each decimal is written as the object
/// {"$decimal": "1.50"} of its digits and exponent as stored instead of being refused. A writer that threw has
/// written a partial text.
class StreamWriter {
public:
    StreamWriter(std::ostream& out, const WriteStyle& style, bool tagged_decimals = false);
    ~StreamWriter();
    StreamWriter(const StreamWriter&) = delete;
    StreamWriter& operator=(const StreamWriter&) = delete;

    /// Writes a whole value where the writer stands: at the top or after a `key`.
    void value(const Value& value);
    /// Opens an object where a value may stand.
    void begin_object();
    /// Writes the next member's name in the innermost open object; its value follows.
    void key(std::string_view name);
    /// Closes the innermost open object.
    void end_object();
    /// Sends what is left, with the style's final newline.
    void finish();

private:
    WriteStyle m_style;
    std::unique_ptr<Writer> m_writer;
};

} // namespace zedo::base::json
