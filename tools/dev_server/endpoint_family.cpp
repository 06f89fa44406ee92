/*
 * Keeps the list of endpoint families in a function-local static, so registration objects in other
 * files can append to it in any start-up order.
 */
#include "endpoint_family.h"

namespace zedo::dev_server {

std::vector<EndpointFamily>& endpoint_families()
{
    static std::vector<EndpointFamily> families;
    return families;
}

FamilyRegistration::FamilyRegistration(std::string name,
                                       std::function<void(httplib::Server&, ServerContext&)> install)
{
    endpoint_families().push_back(EndpointFamily{std::move(name), std::move(install)});
}

} // namespace zedo::dev_server
