#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/errors.h"

namespace zedo::base {

namespace json {

/// Malformed JSON text, as `json::parse` raises it: the message says where ("invalid JSON: parse error at line
/// L, column C: ..."), and so do the members.
class SyntaxFault : public ValueError {
public:
    SyntaxFault(const std::string& message, std::size_t line, std::size_t column, std::size_t offset)
        : ValueError(message), m_line(line), m_column(column), m_offset(offset)
    {
    }
    std::size_t line() const { return m_line; }     ///< from 1
    std::size_t column() const { return m_column; } ///< in characters, from 1
    std::size_t offset() const { return m_offset; } ///< in bytes of the text as given, from 0

private:
    std::size_t m_line;
    std::size_t m_column;
    std::size_t m_offset;
};

} // namespace json

/// A content file whose bytes cannot be read as what they should be (broken JSON, text that is not UTF-8): the
/// content is damaged. Names the file and the place of the first fault; what() says all of it to the student.
class DamagedContentError : public ValueError {
public:
    /// `where` is the place in the file ("第 3 行，第 7 列" or "第 12 字节"), `reason` the parser's description.
    DamagedContentError(std::string path, std::string where, std::string reason);
    const std::string& path() const { return m_path; }
    const std::string& where() const { return m_where; }
    const std::string& reason() const { return m_reason; }

private:
    std::string m_path;
    std::string m_where;
    std::string m_reason;
};

/// DamagedContentError for malformed JSON in the file at `path`.
DamagedContentError damaged_json(const std::string& path, const json::SyntaxFault& fault);
/// DamagedContentError for the bytes of the file at `path` that are not UTF-8 from byte `offset` on.
DamagedContentError damaged_utf8(const std::string& path, std::string_view bytes, std::size_t offset);

} // namespace zedo::base
