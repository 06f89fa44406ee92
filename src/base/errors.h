#pragma once

#include <stdexcept>
#include <string>

namespace zedo::base {

/// Root of the project's typed errors. Messages are the system's own texts.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

/// A value (content record, rule, stored file, argument) that is not acceptable.
class ValueError : public Error {
public:
    using Error::Error;
};

/// A key that a mapping or table does not hold.
class KeyError : public Error {
public:
    explicit KeyError(const std::string& key);
    /// The key as given, without the quoting of what().
    const std::string& key() const { return m_key; }

private:
    std::string m_key;
};

/// A file-system step that failed; carries the path it concerned.
class FileSystemError : public Error {
public:
    FileSystemError(const std::string& message, std::string path = {});
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

/// An error that is shown to the user: a stable code and a Chinese message.
class UserFacingError : public Error {
public:
    UserFacingError(std::string code, const std::string& message) : Error(message), m_code(std::move(code)) {}
    const std::string& code() const { return m_code; }

private:
    std::string m_code;
};

} // namespace zedo::base
