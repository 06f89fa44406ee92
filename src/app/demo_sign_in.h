#pragma once

#include <memory>
#include <string>

namespace zedo::shell {
class SignInPrompt;
}

namespace zedo::app {

/// Developer aid for scripts/demo and the start-up tests: signs `phone` in against the configured account
/// server with the code `sms_code` (the local stand-in server accepts a fixed one), without a window, and
/// without remembering the sign-in. A failure is reported on the error stream and counts as no sign-in.
std::shared_ptr<shell::SignInPrompt> make_scripted_sign_in_prompt(std::string phone, std::string sms_code);

} // namespace zedo::app
