/*
 * Assembles the errors for unreadable content files, turning a fault's line, column and byte
 * offset into one place text that is stored apart and also joined into the message.
 */
#include "base/damaged_content.h"

#include "base/json_lexer.h"

namespace zedo::base {

// The base is initialised first, so the message copies the three strings before the members move
// them away.
DamagedContentError::DamagedContentError(std::string path, std::string where, std::string reason)
    : ValueError("内容文件已损坏，无法解析：" + path + "\n位置：" + where + "\n原因：" + reason),
      m_path(std::move(path)), m_where(std::move(where)), m_reason(std::move(reason))
{
}

namespace {

std::string place(std::size_t line, std::size_t column, std::size_t offset)
{
    return "第 " + std::to_string(line) + " 行，第 " + std::to_string(column) + " 列（第 " + std::to_string(offset) +
           " 字节）";
}

} // namespace

DamagedContentError damaged_json(const std::string& path, const json::SyntaxFault& fault)
{
    return DamagedContentError(path, place(fault.line(), fault.column(), fault.offset()), fault.what());
}

DamagedContentError damaged_utf8(const std::string& path, std::string_view bytes, std::size_t offset)
{
    // A JSON fault brings its own line and column; here both are derived from the byte offset.
    const auto [line, column] = json::detail::line_and_column(bytes, offset);
    return DamagedContentError(path, place(line, column, offset), "invalid UTF-8 at byte " + std::to_string(offset));
}

} // namespace zedo::base
