/*
 * Fulfils the shell's sign-in prompt without input, using a phone number and SMS code fixed at
 * construction.
 */
#include "app/demo_sign_in.h"

#include <cstdio>
#include <exception>

#include "services/accounts/desktop_auth.h"
#include "shell/account_session.h"
#include "shell/ui/subject_selector.h"

namespace zedo::app {

namespace {

class ScriptedSignInPrompt : public shell::SignInPrompt {
public:
    ScriptedSignInPrompt(std::string phone, std::string code) : m_phone(std::move(phone)), m_code(std::move(code)) {}

    bool sign_in(QWidget*, shell::SubjectSelectorApp& selector) override
    {
        try {
            // The setup must hold both an auth client and a token vault, since each is
            // dereferenced here without a null check.
            services::DesktopAuthClient& client = *selector.setup().auth_client;
            client.send_sms(m_phone);
            // The reply is stored only after send_sms and sms_login have both returned, so an
            // exception from either skips the storing step and ends as false, like a sign-in that
            // did not happen.
            const base::Value reply = client.sms_login(m_phone, m_code);
            shell::store_successful_sign_in(reply, false, *selector.setup().token_vault, selector.signed_in_state());
            return true;
        } catch (const std::exception& error) {
            std::fprintf(stderr, "scripted sign-in failed: %s\n", error.what());
            return false;
        }
    }

private:
    std::string m_phone;
    std::string m_code;
};

} // namespace

std::shared_ptr<shell::SignInPrompt> make_scripted_sign_in_prompt(std::string phone, std::string sms_code)
{
    return std::make_shared<ScriptedSignInPrompt>(std::move(phone), std::move(sms_code));
}

} // namespace zedo::app
