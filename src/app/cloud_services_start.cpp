#include "app/cloud_services_start.h"

#include <QWidget>
#include <cstdio>

#include "base/version.h"
#include "services/ui/notes_ui.h"
#include "services/ui/usage_ui.h"
#include "shell/signed_in_state.h"

namespace zedo::app {

void configure_cloud_services(QWidget& root, std::shared_ptr<shell::SignedInState> signed_in,
                              const std::filesystem::path& app_dir, const platform::EnvLookup& env)
{
    // The services call the provider from their own threads, possibly while the root is being torn down, so
    // it holds the signed-in state itself.
    const services::NotesSessionProvider provider = [signed_in] { return signed_in->current_notes_session(); };
    try {
        services::configure_notes(&root, provider, nullptr, (app_dir / WINDOW_ICON_FILE).string(), env);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "KarvoZEDOApp: cloud notes unavailable: %s\n", error.what());
    }
    try {
        services::configure_desktop_usage(&root, provider, nullptr, std::string(base::app_version()), env);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "KarvoZEDOApp: usage reports unavailable: %s\n", error.what());
    }
}

} // namespace zedo::app
