#pragma once

// Table tests compare what a call refuses with: the message of its ValueError, or a fixed word when it goes through.

#include <functional>
#include <string>

#include "base/errors.h"

namespace zedo::testing {

/// The message of the ValueError that `call` throws, or `otherwise` when it returns normally. Other errors
/// propagate so that a wrong kind of failure still fails the test.
inline std::string value_error_message(const std::function<void()>& call, const std::string& otherwise)
{
    try {
        call();
    } catch (const base::ValueError& error) {
        return error.what();
    }
    return otherwise;
}

/// The message of any standard exception that `call` throws, or `otherwise` when it returns normally: for
/// errors that are not ValueErrors, such as the preparation errors of the exam's question sessions.
inline std::string error_message(const std::function<void()>& call, const std::string& otherwise = "")
{
    try {
        call();
    } catch (const std::exception& error) {
        return error.what();
    }
    return otherwise;
}

} // namespace zedo::testing
