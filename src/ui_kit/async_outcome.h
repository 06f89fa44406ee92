#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace zedo::ui_kit {

/// The code and message of a worker failure that was not an error of the caller's own type.
inline constexpr const char* CLIENT_ERROR_CODE = "client_error";
inline constexpr const char* CLIENT_ERROR_MESSAGE = "操作失败，请稍后重试";

/// How the generic failure is made for an error type. The default builds Error(code, message); an error type
/// with another constructor specialises this template.
template <class Error> struct AsyncErrorTraits {
    static Error generic_failure() { return Error(CLIENT_ERROR_CODE, CLIENT_ERROR_MESSAGE); }
};

/// The single outcome of background work: a result, or an error, never both.
template <class Result, class Error> struct AsyncOutcome {
    std::optional<Result> result;
    std::optional<Error> error;
};

/// Runs work and captures its outcome: an Error it throws is kept unchanged, any other failure (of any type)
/// becomes the generic failure of AsyncErrorTraits. Nothing escapes.
template <class Result, class Error>
AsyncOutcome<Result, Error> capture_outcome(const std::function<Result()>& work) noexcept
{
    try {
        try {
            return {work(), std::nullopt};
        } catch (const Error& error) {
            return {std::nullopt, error};
        } catch (...) {
            return {std::nullopt, AsyncErrorTraits<Error>::generic_failure()};
        }
    } catch (...) {
        // Copying the error or building the generic one failed (out of memory): report without a value.
        return {std::nullopt, std::nullopt};
    }
}

} // namespace zedo::ui_kit
