/*
 * Checks how capture_outcome turns a callable into an outcome. A normal return fills the result,
 * an exception of the requested error type passes through with its code and status, and anything
 * else thrown is replaced by that type with one generic code and message.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "base/errors.h"
#include "ui_kit/async_outcome.h"

namespace zedo::ui_kit {
namespace {

// The shape of the account client's error: a code, a Chinese message and an HTTP status.
class AuthClientError : public base::UserFacingError {
public:
    // The status defaults to 0, so a code and a message are enough to build the error.
    AuthClientError(std::string code, const std::string& message, int status = 0)
        : UserFacingError(std::move(code), message), m_status(status)
    {
    }
    int status() const { return m_status; }

private:
    int m_status;
};

TEST(AsyncOutcome, ResultsAndErrorsAreMappedOnce)
{
    const auto ok = capture_outcome<int, AuthClientError>([] { return 7; });
    EXPECT_EQ(ok.result, 7);
    EXPECT_FALSE(ok.error);

    const auto own = capture_outcome<int, AuthClientError>(
        []() -> int { throw AuthClientError("invalid_code", "验证码错误", 400); });
    // This has to be an ASSERT because the lines below dereference the optional error.
    ASSERT_TRUE(own.error);
    EXPECT_FALSE(own.result);
    EXPECT_EQ(own.error->code(), "invalid_code");
    EXPECT_EQ(own.error->status(), 400);

    const struct {
        const char* name;
        std::function<int()> work;
    } failures[] = {
        {"runtime_error", []() -> int { throw std::runtime_error("boom"); }},
        {"value_error", []() -> int { throw base::ValueError("bad"); }},
        {"not an exception", []() -> int { throw 42; }},
    };
    // The three kinds of failure share the same expectations, so the name is streamed to tell
    // which one broke.
    for (const auto& failure : failures) {
        const auto outcome = capture_outcome<int, AuthClientError>(failure.work);
        ASSERT_TRUE(outcome.error) << failure.name;
        EXPECT_EQ(outcome.error->code(), "client_error") << failure.name;
        EXPECT_STREQ(outcome.error->what(), "操作失败，请稍后重试") << failure.name;
    }
}

} // namespace
} // namespace zedo::ui_kit
