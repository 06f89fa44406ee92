#pragma once

// A selector on the built-in catalogue whose account services point at a closed loopback port, for tests that
// open subject homes directly.

#include <filesystem>
#include <memory>

#include "services/desktop_auth.h"
#include "services/windows_token_vault.h"
#include "base/json.h"
#include "shell/catalog_store.h"
#include "shell/home_configs.h"
#include "shell/signed_in_state.h"
#include "shell/ui/subject_selector.h"

namespace zedo::app::testing {

inline std::unique_ptr<shell::SubjectSelectorApp> offline_selector(const std::filesystem::path& dir)
{
    shell::SelectorSetup setup;
    setup.app_dir = dir;
    setup.start_catalog = shell::normalize_catalog(shell::default_catalog());
    setup.catalog = shell::build_selector_catalog(setup.start_catalog);
    setup.auth_client = std::make_shared<services::DesktopAuthClient>("https://127.0.0.1:9/");
    setup.token_vault = std::make_shared<services::TokenVault>(dir / "auth_session.dat");
    setup.signed_in = std::make_shared<shell::SignedInState>(dir / "user_accounts.json");
    return std::make_unique<shell::SubjectSelectorApp>(std::move(setup));
}

/// The runtime of subject 66's home with the given operation banks (a JSON map) and its content root in `dir`.
inline shell::SubjectRuntimeContext python_home_runtime(const std::filesystem::path& dir, const char* operation_banks)
{
    shell::SubjectRuntimeContext runtime;
    runtime.code = "66";
    runtime.subject = {"66", "二级Python", "二级", false, ""};
    runtime.profile = shell::subject_profile_for("66");
    runtime.home_config = shell::home_config_for_subject("66");
    runtime.resources = base::json::parse(R"({"content_root": "", "choice_bank": {}, "chapter_banks": {}})");
    runtime.resources.as_map()["operation_banks"] = base::json::parse(operation_banks);
    runtime.resources.as_map()["content_root"] = (dir / "content").string();
    return runtime;
}

} // namespace zedo::app::testing
