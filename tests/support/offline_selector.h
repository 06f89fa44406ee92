#pragma once

// The setup of a subject selector that works offline over a temporary application folder: the built-in
// catalogue, an account client aimed at a closed local port, and the token and user files in the folder.

#include <filesystem>
#include <memory>

#include "services/accounts/desktop_auth.h"
#include "services/accounts/windows_token_vault.h"
#include "shell/catalog_store.h"
#include "shell/signed_in_state.h"
#include "shell/ui/subject_selector.h"

namespace zedo::testing {

inline shell::SelectorSetup offline_selector_setup(const std::filesystem::path& app_dir)
{
    shell::SelectorSetup setup;
    setup.app_dir = app_dir;
    setup.start_catalog = shell::normalize_catalog(shell::default_catalog());
    setup.catalog = shell::build_selector_catalog(setup.start_catalog);
    setup.auth_client = std::make_shared<services::DesktopAuthClient>("https://127.0.0.1:9/");
    setup.token_vault = std::make_shared<services::TokenVault>(app_dir / "auth_session.dat");
    setup.signed_in = std::make_shared<shell::SignedInState>(app_dir / "user_accounts.json");
    return setup;
}

} // namespace zedo::testing
