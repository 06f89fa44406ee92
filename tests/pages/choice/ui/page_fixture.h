#pragma once

// The page header first: it keeps the learning services ahead of the Qt headers.
#include "pages/choice/ui/question_page.h"

#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "base/json.h"
#include "services/accounts/desktop_auth.h"
#include "services/accounts/windows_token_vault.h"
#include "shell/catalog_store.h"
#include "shell/home_configs.h"
#include "shell/signed_in_state.h"
#include "shell/subject_isolation.h"
#include "shell/ui/subject_home.h"
#include "shell/ui/subject_selector.h"
#include "support/temp_dir.h"
#include "ui_kit/ui/choice_option_card.h"

namespace zedo::pages::testing {

/// A selector over a temporary application folder and homes whose runtime carries a given choice bank, with the
/// temporary folder as content root.
class ChoicePageFixture {
public:
    ChoicePageFixture()
    {
        shell::SelectorSetup setup;
        setup.app_dir = m_dir.path();
        setup.start_catalog = shell::normalize_catalog(shell::default_catalog());
        setup.catalog = shell::build_selector_catalog(setup.start_catalog);
        setup.auth_client = std::make_shared<services::DesktopAuthClient>("https://127.0.0.1:9/");
        setup.token_vault = std::make_shared<services::TokenVault>(m_dir / "auth_session.dat");
        setup.signed_in = std::make_shared<shell::SignedInState>(m_dir / "user_accounts.json");
        m_selector = std::make_unique<shell::SubjectSelectorApp>(std::move(setup));
    }

    /// A home of subject `code` whose choice bank is the JSON text `bank`. Subject 65 runs on content of its
    /// own, so its content root holds a catalogue of that subject alone. A given `runtime_catalog` is the
    /// runtime's catalogue instead (the file keeps the subject's own).
    shell::SubjectHomeShell* home(const std::string& code, const std::string& bank,
                                  const base::Value* runtime_catalog = nullptr)
    {
        const base::Value catalog = base::json::parse(R"({"subjects": [{"code": ")" + code + R"("}]})");
        std::filesystem::create_directories(content_dir());
        std::FILE* file = std::fopen((content_dir() / "subject_catalog.json").string().c_str(), "wb");
        const std::string text = base::json::dumps_canonical(catalog);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
        shell::SubjectRuntimeContext runtime;
        runtime.code = code;
        runtime.subject.code = code;
        runtime.subject.name = "科目";
        runtime.profile = shell::subject_profile_for(code);
        runtime.home_config = shell::home_config_for_subject(code);
        base::Map resources;
        resources["content_root"] = base::Value(content_dir().string());
        resources["catalog"] = runtime_catalog ? *runtime_catalog : catalog;
        resources["choice_bank"] = base::json::parse(bank);
        resources["operation_banks"] = base::Value::map();
        resources["chapter_banks"] = base::Value::map();
        runtime.resources = base::Value(std::move(resources));
        return shell::create_subject_home(m_selector.get(), std::move(runtime));
    }

    shell::SubjectSelectorApp& selector() { return *m_selector; }
    const std::filesystem::path& dir() const { return m_dir.path(); }
    /// The content root of the homes.
    std::filesystem::path content_dir() const { return m_dir / "content"; }

private:
    zedo::testing::TempDir m_dir;
    std::unique_ptr<shell::SubjectSelectorApp> m_selector;
};

/// The option card of `page` that shows the bank's option `bank_letter` after the shuffle; null when none does.
inline ui_kit::ChoiceOptionCard* option_card_for_bank(const ChoiceQuestionPage& page, const std::string& bank_letter)
{
    const std::string shown = page.practice().shown.bank_to_display.at(bank_letter);
    for (ui_kit::ChoiceOptionCard* card : page.option_cards()) {
        if (card->value() == shown) {
            return card;
        }
    }
    return nullptr;
}

/// Always index 0: the back-to-front shuffle turns options A B C D into B C D A.
inline std::size_t first_index(std::size_t)
{
    return 0;
}

} // namespace zedo::pages::testing
