#include "subjects/json_file.h"

#include "base/errors.h"
#include "base/file_read.h"
#include "base/utf8.h"

namespace zedo::subjects {

base::Value read_json_document(const std::filesystem::path& path, const base::json::ParseOptions& options) {
    const std::string bytes = base::read_file_limited(path, kMaxContentFileBytes);
    base::require_utf8(bytes);
    return base::json::parse(bytes, options);
}

JsonFileRead read_json_file(const std::filesystem::path& path, const base::json::ParseOptions& options) {
    try {
        return {read_json_document(path, options), {}};
    } catch (const base::FileSystemError& error) {
        return {base::Value(), std::string(error.what()) + ": " + path.string()};
    } catch (const std::exception& error) {
        return {base::Value(), error.what()};
    }
}

} // namespace zedo::subjects
