/*
 * Loads a JSON file in two styles: read_json_document raises on failure, and read_json_file wraps
 * it and returns the reason instead. Bytes are read under a size limit, checked as UTF-8 and only
 * then parsed.
 */
#include "subjects/json_file.h"
#include "base/paths.h"

#include "base/damaged_content.h"
#include "base/errors.h"
#include "base/file_read.h"
#include "base/utf8.h"

namespace zedo::subjects {

base::Value read_json_document(const std::filesystem::path& path, const base::json::ParseOptions& options) {
    const std::string bytes = base::read_file_limited(path, kMaxContentFileBytes);
    // Checked before parsing, so a bad byte is reported by its offset and not as a syntax fault.
    if (const std::optional<std::size_t> offset = base::utf8_error_offset(bytes)) {
        throw base::damaged_utf8(base::path_utf8(path), bytes, *offset);
    }
    try {
        return base::json::parse(bytes, options);
    } catch (const base::json::SyntaxFault& fault) {
        throw base::damaged_json(base::path_utf8(path), fault);
    }
}

JsonFileRead read_json_file(const std::filesystem::path& path, const base::json::ParseOptions& options) {
    try {
        return {read_json_document(path, options), {}, std::nullopt};
    } catch (const base::DamagedContentError& damaged) {
        // The specific handlers must stay above the std::exception one, which would otherwise
        // catch damaged content first and leave `damaged` unset.
        return {base::Value(), damaged.what(), damaged};
    } catch (const base::FileSystemError& error) {
        return {base::Value(), std::string(error.what()) + ": " + base::path_utf8(path), std::nullopt};
    } catch (const std::exception& error) {
        return {base::Value(), error.what(), std::nullopt};
    }
}

} // namespace zedo::subjects
