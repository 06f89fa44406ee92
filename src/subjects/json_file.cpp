#include "subjects/json_file.h"

#include <fstream>
#include <sstream>

#include "base/errors.h"
#include "base/utf8.h"

namespace zedo::subjects {

std::string read_file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw base::FileSystemError("cannot open file", path.string());
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) {
        throw base::FileSystemError("cannot read file", path.string());
    }
    return buffer.str();
}

base::Value read_json_document(const std::filesystem::path& path, const base::json::ParseOptions& options) {
    const std::string bytes = read_file_bytes(path);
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
