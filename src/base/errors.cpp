/*
 * Composes the messages, quoting keys and appending non-empty paths, while members keep the raw
 * values.
 */
#include "base/errors.h"

namespace zedo::base {

KeyError::KeyError(const std::string& key) : Error("'" + key + "'"), m_key(key) {}

FileSystemError::FileSystemError(const std::string& message, std::string path)
    : Error(path.empty() ? message : message + ": " + path), m_path(std::move(path)) {}

} // namespace zedo::base
