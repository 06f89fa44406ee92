/*
 * Holds the default fault texts and turns a fault with its details into the error that is thrown.
 * A ZipMessages starts as a copy of the defaults, set() replaces single templates, and fail()
 * formats the current one before throwing.
 */
#include "formats/zip_options.h"

namespace zedo::formats {

namespace {

// Neutral texts; every reader replaces those it words differently.
constexpr std::array<const char*, ZIP_FAULT_COUNT> DEFAULT_TEXTS = {
    "ZIP file is missing: {path}",
    "invalid ZIP package: {detail}",
    "invalid ZIP central directory",
    "multi-disk ZIP packages are not supported",
    "ZIP64 packages are not supported",
    "invalid ZIP central directory",
    "ZIP central directory exceeds safety limit",
    "truncated ZIP central directory",
    "invalid ZIP central directory",
    "invalid ZIP central directory",
    "unsafe ZIP member name contains NUL",
    "invalid ZIP member filename: {detail}",
    "unsupported ZIP general-purpose flags",
    "unsupported ZIP version needed",
    "malformed ZIP extra record",
    "ZIP64 extra records are not supported",
    "invalid Unicode ZIP extra record",
    "Unicode ZIP extra name mismatch",
    "ZIP member count exceeds safety limit",
    "invalid ZIP local member layout",
    "truncated ZIP local header: {name}",
    "invalid ZIP local header: {name}",
    "central/local ZIP header mismatch: {name}",
    "central/local Unicode ZIP name mismatch",
    "truncated ZIP member: {name}",
    "invalid ZIP data descriptor: {name}",
    "unexpected data after ZIP member: {name}",
    "encrypted ZIP members are not supported",
    "unsupported ZIP compression method",
    "duplicate normalized ZIP member: {name}",
    "ZIP directory member contains data: {name}",
    "ZIP member exceeds safety limit: {name}",
    "ZIP compression ratio exceeds safety limit",
    "ZIP uncompressed size exceeds safety limit",
    "file/directory ZIP member alias: {identity}",
    "ZIP member exceeds safety limit: {name}",
    "ZIP uncompressed size exceeds safety limit",
    "ZIP compression ratio exceeds safety limit",
    "trailing DEFLATE data in ZIP member: {name}",
    "invalid DEFLATE stream in ZIP member: {name}",
    "truncated DEFLATE stream in ZIP member: {name}",
    "cannot read ZIP member {name}: {detail}",
    "ZIP member size declaration mismatch: {name}",
    "ZIP CRC check failed: {name}",
};

// Returns a pointer so that an unknown key (null) differs from a known detail that is empty. The
// pointer refers into `details`, which must outlive its use.
const std::string* detail_named(std::string_view key, const ZipFaultDetails& details)
{
    if (key == "name") {
        return &details.name;
    }
    if (key == "identity") {
        return &details.identity;
    }
    if (key == "path") {
        return &details.path;
    }
    if (key == "detail") {
        return &details.detail;
    }
    return nullptr;
}

} // namespace

ZipMessages::ZipMessages()
{
    // Texts and faults are matched by position alone, so DEFAULT_TEXTS must follow the order of
    // ZipFault. A list that is too short would leave null pointers at its end, from which no
    // std::string can be made.
    for (std::size_t i = 0; i < ZIP_FAULT_COUNT; ++i) {
        m_texts[i] = DEFAULT_TEXTS[i];
    }
}

ZipMessages& ZipMessages::set(ZipFault fault, std::string text)
{
    m_texts.at(static_cast<std::size_t>(fault)) = std::move(text);
    return *this;
}

// Works in one pass from left to right and never rescans inserted values, so a member that is
// itself named "{path}" appears literally in the message.
std::string ZipMessages::format(ZipFault fault, const ZipFaultDetails& details) const
{
    const std::string& pattern = text(fault);
    std::string out;
    out.reserve(pattern.size() + details.name.size());
    std::size_t pos = 0;
    while (pos < pattern.size()) {
        const std::size_t open = pattern.find('{', pos);
        // Without an opening brace `close` becomes npos too, so the one test below covers both a
        // template with no key left and an unclosed brace.
        const std::size_t close = open == std::string::npos ? open : pattern.find('}', open);
        if (close == std::string::npos) {
            out.append(pattern, pos, std::string::npos);
            break;
        }
        // In "truncated ZIP member: {name}" the braces are at 22 and 27: 22 characters are copied,
        // the key is the 4 characters from 23, and the scan resumes at 28.
        out.append(pattern, pos, open - pos);
        const std::string* value = detail_named(std::string_view(pattern).substr(open + 1, close - open - 1), details);
        // An unknown key is kept literally so that a template cannot lose text.
        out.append(value ? *value : pattern.substr(open, close - open + 1));
        pos = close + 1;
    }
    return out;
}

void ZipMessages::fail(ZipFault fault, const ZipFaultDetails& details) const
{
    const std::string message = format(fault, details);
    // A raiser that returns falls through to the ZipError, because control must not leave a
    // [[noreturn]] function normally.
    if (raise) {
        raise(fault, message);
    }
    throw ZipError(fault, message);
}

} // namespace zedo::formats
