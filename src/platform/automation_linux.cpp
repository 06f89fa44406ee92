/*
 * Reports automation as unavailable by throwing whenever a client is requested.
 */
#include "platform/automation.h"

namespace zedo::platform {

std::unique_ptr<AutomationClient> make_automation_client()
{
    throw AutomationUnavailableError("COM automation does not exist on Linux");
}

} // namespace zedo::platform
