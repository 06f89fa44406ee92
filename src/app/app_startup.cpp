#include "app/app_startup.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <map>
#include <set>

#include "app/account_windows_start.h"
#include "app/choice_pages_start.h"
#include "app/cloud_services_start.h"
#include "app/learning_start.h"
#include "app/mock_exam_start.h"
#include "app/office_bank_loaders_start.h"
#include "app/office_pages_start.h"
#include "app/operation_pages_start.h"
#include "app/program_update_start.h"
#include "app/python_mock_exam_start.h"
#include "app/subject_content_update.h"
#include "base/errors.h"
#include "base/paths.h"
#include "base/version.h"
#include "internet_tools/bank_loaders.h"
#include "platform/data_folders.h"
#include "platform/desktop.h"
#include "platform/process.h"
#include "platform/ui/qt_translations.h"
#include "services/accounts/desktop_auth.h"
#include "services/accounts/windows_token_vault.h"
#include "services/learning/learning_sync.h"
#include "services/program_update/program_health.h"
#include "services/subject_update/subject_update_state.h"
#include "services/sync/sync_service.h"
#include "services/sync/ui/background_sync.h"
#include "services/ui/store_notice_ui.h"
#include "shell/catalog_store.h"
#include "shell/home_configs.h"
#include "shell/signed_in_state.h"
#include "shell/subject_bank_loaders.h"
#include "shell/subject_content.h"
#include "shell/subject_directory.h"
#include "shell/system_settings.h"
#include "shell/ui/login_dialog.h"
#include "shell/ui/subject_home.h"
#include "shell/ui/subject_selector.h"
#include "shell/ui/system_settings_dialog.h"
#include "shell/user_store.h"
#include "ui_kit/prompt_segments.h"
#include "ui_kit/ui/product_theme.h"
#include "ui_kit/ui_typography.h"

namespace zedo::app {

namespace fs = std::filesystem;

namespace {

fs::path resolved(const fs::path& folder)
{
    std::error_code error;
    const fs::path real = fs::weakly_canonical(fs::absolute(folder), error);
    return error ? fs::absolute(folder) : real;
}

/// The sign-in dialog as the selector's sign-in window.
class LoginDialogPrompt : public shell::SignInPrompt {
public:
    bool sign_in(QWidget* master, shell::SubjectSelectorApp& selector) override
    {
        shell::LoginDialog dialog(master, selector.setup().auth_client, *selector.setup().token_vault,
                                  selector.signed_in_state(), selector.setup().app_dir / "assets");
        dialog.exec();
        return dialog.result().has_value();
    }
};

/// The windows of this build that the home opens by name.
void register_home_windows(const fs::path& app_dir, const services::ProgramUpdateStoreFactory& update_store)
{
    shell::register_home_page("SystemSettingsDialog", [app_dir](shell::SubjectHomeShell& home, const shell::HomeRoute&) {
        auto* dialog = new shell::SystemSettingsDialog(&home, std::nullopt, app_dir / "assets");
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        return static_cast<QWidget*>(dialog);
    });
    register_account_windows();
    register_program_update(app_dir, update_store, program_update_notes());
    register_choice_pages();
    register_operation_pages(app_dir);
    register_mock_exam();
    register_office_pages(app_dir);
}

/// The selector's updaters over this installation's update service. Without a usable release map or base
/// address there is no service; the selector then opens the shipped content.
std::function<std::shared_ptr<shell::SubjectContentUpdater>()> content_updater_factory(
    const fs::path& app_dir, services::BearerTokenProvider token_provider,
    const std::map<std::string, std::string>& names, const platform::EnvLookup& env)
{
    try {
        auto service = make_subject_update_service(app_dir / base::utf8_path(shell::RELEASE_MAP_NAME),
                                                   std::move(token_provider), env);
        return [service, names] { return make_subject_content_updater(service, names); };
    } catch (const std::exception& error) {
        std::fprintf(stderr, "KarvoZEDOApp: subject updates unavailable: %s\n", error.what());
        return {};
    }
}

/// Starts the uploader unless learning records are switched off and stops it when `root` is destroyed.
void keep_learning_uploader(QObject& root, services::BearerTokenProvider token_provider,
                            std::shared_ptr<services::DesktopAuthClient> client, const platform::EnvLookup& env)
{
    std::shared_ptr<services::LearningUploader> uploader =
        start_learning_uploader(std::move(token_provider), std::move(client), env);
    if (!uploader) {
        return;
    }
    QObject::connect(&root, &QObject::destroyed, [uploader] { uploader->stop(); });
}

/// One catalogue synchronisation pass shortly after the selector appears, when synchronisation is switched on. The
/// pass works in the catalogue's own application folder and writes the synchronised catalogue the next start reads.
void start_catalogue_sync(QObject& root, const shell::CatalogLocation& location, const platform::EnvLookup& env)
{
    services::sync::DefaultSyncSetup setup{location.app_dir, location.catalog_path(), location.synced_catalog_path(),
                                           shell::normalize_catalog, env, nullptr};
    services::sync::start_background_sync(
        &root,
        [setup](std::shared_ptr<const platform::CancelToken> cancel) mutable {
            setup.cancel = std::move(cancel);
            return services::sync::create_default_service(setup);
        },
        std::nullopt, 800, {}, env);
}

} // namespace

fs::path resolve_app_dir(const platform::EnvLookup& env, const fs::path& executable_dir)
{
    if (const std::optional<fs::path> root = platform::content_root_setting(env)) {
        return resolved(*root);
    }
    return resolved(executable_dir);
}

void schedule_health_marker(QObject* root, const platform::EnvLookup& env)
{
    if (!platform::non_blank_env(env, std::string(services::HEALTH_FILE_ENV))) {
        return;
    }
    // A zero-time timer runs once the event loop is idle, so the selector has been shown and drawn by then.
    QTimer::singleShot(0, root, [env] {
        try {
            services::write_health_marker(base::app_version(), platform::current_process_id(), env);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "KarvoZEDOApp: health marker not written: %s\n", error.what());
        }
    });
}

PreparedSelector prepare_selector(QApplication& application, const StartupOptions& options,
                                  const std::function<void(shell::SelectorCatalog&)>& narrow)
{
    // Qt's own dialogs and standard buttons speak Chinese like the rest of the interface.
    platform::install_qt_translations(application);
    // The banks read by folders above the shell join the content registry's loader table first.
    internet_tools::register_bank_loaders(shell::bank_loader_table());
    // The mock exam's subject-66 binding comes from the Python exam.
    register_python_mock_exam();
    register_office_bank_loaders(shell::bank_loader_table());
    // 1-2: the folders. The catalogue computes its own view of them from the same environment.
    const fs::path executable_dir = options.executable_dir.value_or(platform::executable_folder());
    const fs::path app_dir = resolve_app_dir(options.env, executable_dir);
    const std::optional<fs::path> content_root = platform::content_root_setting(options.env);
    PreparedSelector prepared{{}, shell::catalog_location_for(content_root, executable_dir)};
    // 3: typography and the product look, before any window exists.
    ui_kit::configure_product_theme(application);
    ui_kit::apply_question_typography_settings(shell::load_system_settings());
    ui_kit::set_asset_root(app_dir);
    // 4-6: catalogue, selector subjects and levels, home configurations.
    shell::ensure_catalog(prepared.location);
    const base::Value catalog = shell::load_catalog_from(prepared.location.catalog_path(),
                                                         prepared.location.synced_catalog_path(),
                                                         prepared.location.resource_dir)
                                    .catalog;
    shell::SelectorSetup& setup = prepared.setup;
    setup.app_dir = app_dir;
    setup.start_catalog = catalog;
    setup.catalog = shell::build_selector_catalog(catalog);
    if (narrow) {
        narrow(setup.catalog);
    }
    shell::install_home_configs(catalog);
    // 9: the selector's account parts.
    setup.auth_client = std::make_shared<services::DesktopAuthClient>();
    setup.token_vault =
        std::make_shared<services::TokenVault>(app_dir / base::utf8_path(services::AUTH_SESSION_FILE_NAME));
    setup.signed_in = std::make_shared<shell::SignedInState>(app_dir / base::utf8_path(shell::USER_STORE_FILE_NAME));
    setup.sign_in_prompt = options.sign_in_prompt ? options.sign_in_prompt : std::make_shared<LoginDialogPrompt>();
    const fs::path update_data = services::default_update_data_root(options.env);
    std::set<std::string> codes;
    for (const shell::Subject& subject : setup.catalog.subjects) {
        codes.insert(subject.code);
    }
    setup.save_selected_subject = [app_state = update_data / "app_state.json", codes](const std::string& code) {
        services::save_selected_subject(app_state, code, codes);
    };
    setup.installed_version = [update_data](const std::string& code) {
        const services::SubjectVersionInfo info = services::load_subject_version_info(update_data, code);
        return std::pair<std::int64_t, std::string>{info.version, info.tag};
    };
    register_home_windows(app_dir, options.program_update_store);
    std::map<std::string, std::string> names;
    for (const shell::Subject& subject : setup.catalog.subjects) {
        names.emplace(subject.code, subject.name);
    }
    setup.updater_factory = content_updater_factory(app_dir, setup.signed_in->bearer_token_provider(), names, options.env);
    return prepared;
}

std::unique_ptr<shell::SubjectSelectorApp> start_application(QApplication& application, const StartupOptions& options)
{
    PreparedSelector prepared = prepare_selector(application, options);
    // 8: the taskbar identity (the result does not matter), before the first window.
    platform::configure_taskbar_identity(WINDOWS_APP_USER_MODEL_ID);
    const fs::path app_dir = prepared.setup.app_dir;
    const services::BearerTokenProvider token_provider = prepared.setup.signed_in->bearer_token_provider();
    const std::shared_ptr<services::DesktopAuthClient> auth_client = prepared.setup.auth_client;
    const std::shared_ptr<shell::SignedInState> signed_in = prepared.setup.signed_in;
    auto selector = std::make_unique<shell::SubjectSelectorApp>(std::move(prepared.setup));
    // Stores found unusable and set aside, before now or later, are told to the student over the windows.
    new services::StoreNoticeBoxes(selector.get());
    // The notes window and the usage heartbeat hang off the selector, the root window.
    configure_cloud_services(*selector, signed_in, app_dir, options.env);
    selector->show();
    // 10: the health marker at the first idle moment.
    schedule_health_marker(selector.get(), options.env);
    // 11: the catalogue synchronisation pass.
    start_catalogue_sync(*selector, prepared.location, options.env);
    // 12: the learning-record uploader, kept until the root window goes.
    keep_learning_uploader(*selector, token_provider, auth_client, options.env);
    return selector;
}

} // namespace zedo::app
