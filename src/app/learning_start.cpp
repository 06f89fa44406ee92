/*
 * Starts the learning sync by moving the token provider and client into the service call, leaving
 * its third argument default-constructed.
 */
#include "app/learning_start.h"

#include "services/learning/desktop_learning.h"

namespace zedo::app {

std::shared_ptr<services::LearningUploader> start_learning_uploader(
    services::BearerTokenProvider token_provider, std::shared_ptr<services::DesktopAuthClient> client,
    const platform::EnvLookup& env)
{
    return services::start_learning_sync(std::move(token_provider), std::move(client), {}, env);
}

} // namespace zedo::app
