#pragma once

// The learning-record uploader of the process, started apart from the windows: the practice hooks' header
// uses a name that Qt reserves as a macro.

#include <memory>

#include "platform/environment.h"
#include "services/session_hooks.h"

namespace zedo::services {
class DesktopAuthClient;
class LearningUploader;
} // namespace zedo::services

namespace zedo::app {

/// Enables the practice hooks and starts the uploader with the signed-in token, unless KARVO_LEARNING_ENABLED
/// switches learning records off (nothing is returned then). The caller stops it when the root window goes.
std::shared_ptr<services::LearningUploader> start_learning_uploader(
    services::BearerTokenProvider token_provider, std::shared_ptr<services::DesktopAuthClient> client,
    const platform::EnvLookup& env = platform::process_env);

} // namespace zedo::app
