#pragma once

// The selector as the program starts it (app::prepare_selector: the registrations, the product look, the
// catalogue of the content root the environment names), with an account signed in at once and no content
// update, so that a subject's home opens on the content root itself; and the way from the selector to a home.

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/app_startup.h"
#include "shell/signed_in_state.h"
#include "shell/ui/subject_home.h"
#include "shell/ui/subject_selector.h"

namespace zedo::testing {

/// Signs a fixed account in at once, with a token kept in memory only.
class InstantSignIn : public shell::SignInPrompt {
public:
    explicit InstantSignIn(std::string nickname) : m_nickname(std::move(nickname)) {}

    bool sign_in(QWidget*, shell::SubjectSelectorApp& selector) override
    {
        selector.signed_in_state().cache_authenticated_user(
            base::Value(base::Map{{"phone", "13800138000"}, {"nickname", m_nickname}}));
        selector.signed_in_state().set_current_bearer_token("test", true);
        return true;
    }

private:
    std::string m_nickname;
};

/// The started selector, shown.
inline std::unique_ptr<shell::SubjectSelectorApp> start_selector(const std::string& nickname)
{
    app::StartupOptions options;
    options.sign_in_prompt = std::make_shared<InstantSignIn>(nickname);
    app::PreparedSelector prepared = app::prepare_selector(*qApp, options);
    prepared.setup.updater_factory = nullptr;
    auto selector = std::make_unique<shell::SubjectSelectorApp>(std::move(prepared.setup));
    selector->show();
    return selector;
}

/// Clicks the subject in the selector; its home once it is shown, or null with the reason recorded.
inline shell::SubjectHomeShell* open_home(shell::SubjectSelectorApp& selector, const std::string& code)
{
    QSignalSpy opened(&selector, &shell::SubjectSelectorApp::home_opened);
    QSignalSpy failed(&selector, &shell::SubjectSelectorApp::opening_failed);
    QTest::mouseClick(selector.subject_label(code), Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return opened.count() > 0 || failed.count() > 0; }, 20000) || opened.count() == 0) {
        ADD_FAILURE() << "subject " << code << " did not open: "
                      << (failed.count() > 0 ? failed.at(0).at(1).toString().toStdString() : "no answer");
        return nullptr;
    }
    return selector.subject_homes().at(code).data();
}

} // namespace zedo::testing
