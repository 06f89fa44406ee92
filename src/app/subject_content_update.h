#pragma once

// The selector's content update: the subject-update service run on its worker with the progress dialog, as the
// selector's SubjectContentUpdater.

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/environment.h"
#include "services/session_hooks.h"

namespace zedo::services {
class SubjectUpdateService;
} // namespace zedo::services

namespace zedo::shell {
class SubjectContentUpdater;
} // namespace zedo::shell

namespace zedo::app {

/// The update service of this installation with the release map in `release_map_file`: the API base address, KARVO_CA_FILE through the platform HTTPS
/// client, the given bearer token, the per-user update data root (its "subject_updates" folder), the shipped content and the shell's package
/// validation against the release map. Throws when the release map or the base address is unusable.
std::shared_ptr<const services::SubjectUpdateService> make_subject_update_service(
    const std::filesystem::path& release_map_file, services::BearerTokenProvider token_provider,
    const platform::EnvLookup& env = platform::process_env);

/// A new updater for one opening over `service`; `names` gives the dialog's heading for each subject code.
std::shared_ptr<shell::SubjectContentUpdater> make_subject_content_updater(
    std::shared_ptr<const services::SubjectUpdateService> service, std::map<std::string, std::string> names);

} // namespace zedo::app
