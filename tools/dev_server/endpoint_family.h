#pragma once

#include <httplib.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "faults.h"
#include "request_log.h"
#include "state_store.h"

namespace zedo::dev_server {

/// What every endpoint family shares: the durable state, the fault switches, the request log and the settings.
struct ServerContext {
    StateStore& state;
    FaultTable& faults;
    RequestLog& log;
    std::string sms_code;  ///< the fixed verification code that every SMS "sends"
    int port = 0;          ///< the port the server listens on (for redirects to the other host name)
    std::filesystem::path program_releases; ///< the program release folder; empty serves no releases
    std::filesystem::path subject_content;  ///< where subject releases are built from; empty: none published
};

/// One family of endpoints (accounts, control, ...): its name and the function that adds its routes.
struct EndpointFamily {
    std::string name;
    std::function<void(httplib::Server&, ServerContext&)> install;
};

/// Every family, filled by the FamilyRegistration objects of the *_api.cpp files.
std::vector<EndpointFamily>& endpoint_families();

/// Registers a family at start-up: `const FamilyRegistration reg("accounts", install_accounts);`.
struct FamilyRegistration {
    FamilyRegistration(std::string name, std::function<void(httplib::Server&, ServerContext&)> install);
};

} // namespace zedo::dev_server
