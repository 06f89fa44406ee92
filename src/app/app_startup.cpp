#include "app/app_startup.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

#include "app/interim_services.h"
#include "base/atomic_json.h"
#include "base/errors.h"
#include "base/version.h"
#include "platform/data_folders.h"
#include "platform/desktop.h"
#include "services/desktop_auth.h"
#include "services/windows_token_vault.h"
#include "shell/catalog_store.h"
#include "shell/home_configs.h"
#include "shell/prompt_segments.h"
#include "shell/signed_in_state.h"
#include "shell/subject_directory.h"
#include "shell/ui/product_theme.h"
#include "shell/ui/subject_selector.h"
#include "shell/user_store.h"

namespace zedo::app {

namespace fs = std::filesystem;

namespace {

fs::path resolved(const fs::path& folder)
{
    std::error_code error;
    const fs::path real = fs::weakly_canonical(fs::absolute(folder), error);
    return error ? fs::absolute(folder) : real;
}

} // namespace

fs::path resolve_app_dir(const platform::EnvLookup& env, const fs::path& executable_dir)
{
    if (const std::optional<std::string> root = platform::non_blank_env(env, "KARVO_ZEDO_CONTENT_ROOT")) {
        return resolved(fs::path(*root));
    }
    return resolved(executable_dir);
}

base::Value health_marker(const std::string& version, long long pid)
{
    base::Value marker = base::Value::map();
    marker.as_map()["version"] = base::Value(version);
    marker.as_map()["pid"] = base::Value(pid);
    return marker;
}

void write_health_marker(const fs::path& path, const std::string& version, long long pid)
{
    base::atomic_json(path, health_marker(version, pid));
}

void schedule_health_marker(QObject* root, const platform::EnvLookup& env)
{
    const std::optional<std::string> target = platform::non_blank_env(env, "KARVO_ZEDO_HEALTH_FILE");
    if (!target) {
        return;
    }
    // A zero-time timer runs once the event loop is idle, so the selector has been shown and drawn by then.
    QTimer::singleShot(0, root, [path = fs::path(*target)] {
        try {
            write_health_marker(path, std::string(base::app_version()), static_cast<long long>(::getpid()));
        } catch (const std::exception& error) {
            std::fprintf(stderr, "KarvoZEDOApp: health marker not written: %s\n", error.what());
        }
    });
}

std::unique_ptr<shell::SubjectSelectorApp> start_application(QApplication& application, const StartupOptions& options)
{
    // 1-2: the folders. The catalogue computes its own view of them from the same environment.
    const fs::path executable_dir = options.executable_dir.value_or(platform::executable_folder());
    const fs::path app_dir = resolve_app_dir(options.env, executable_dir);
    const std::optional<std::string> content_root = platform::non_blank_env(options.env, "KARVO_ZEDO_CONTENT_ROOT");
    const shell::CatalogLocation location = shell::catalog_location_for(content_root, executable_dir);
    // 3: typography and the product look, before any window exists.
    shell::configure_product_theme(application);
    shell::set_asset_root(app_dir);
    // 4-6: catalogue, selector subjects and levels, home configurations.
    shell::ensure_catalog(location);
    const base::Value catalog =
        shell::load_catalog_from(location.catalog_path(), location.synced_catalog_path(), location.resource_dir).catalog;
    shell::SelectorSetup setup;
    setup.app_dir = app_dir;
    setup.start_catalog = catalog;
    setup.catalog = shell::build_selector_catalog(catalog);
    shell::install_home_configs(catalog);
    // 8: the taskbar identity (the result does not matter).
    platform::configure_taskbar_identity(WINDOWS_APP_USER_MODEL_ID);
    // 9: the selector with its account parts.
    setup.auth_client = std::make_shared<services::DesktopAuthClient>();
    setup.token_vault = std::make_shared<services::TokenVault>(app_dir / std::string(services::AUTH_SESSION_FILE_NAME));
    setup.signed_in = std::make_shared<shell::SignedInState>(app_dir / std::string(shell::USER_STORE_FILE_NAME));
    setup.sign_in_prompt = options.sign_in_prompt ? options.sign_in_prompt : make_interim_sign_in_prompt();
    const fs::path app_state = platform::user_data_folder(options.env) / "app_state.json";
    std::vector<std::string> codes;
    for (const shell::Subject& subject : setup.catalog.subjects) {
        codes.push_back(subject.code);
    }
    setup.save_selected_subject = [app_state, codes](const std::string& code) {
        save_selected_subject(app_state, code, codes);
    };
    setup.updater_factory = [] { return make_shipped_content_updater(); };
    auto selector = std::make_unique<shell::SubjectSelectorApp>(std::move(setup));
    selector->show();
    // 10: the health marker at the first idle moment.
    schedule_health_marker(selector.get(), options.env);
    return selector;
}

} // namespace zedo::app
