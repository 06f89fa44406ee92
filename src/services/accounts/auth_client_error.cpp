/*
 * Builds the generic network and server errors and recognises those that reject the token.
 */
#include "services/accounts/auth_client_error.h"

#include <algorithm>
#include <array>

namespace zedo::services {

AuthClientError AuthClientError::network_error()
{
    return AuthClientError("network_error", std::string(NETWORK_MESSAGE));
}

AuthClientError AuthClientError::server_error(std::optional<int> status)
{
    return AuthClientError("server_error", std::string(SERVER_MESSAGE), status);
}

bool is_token_error(const AuthClientError& error)
{
    static constexpr std::array<std::string_view, 4> kTokenCodes = {"token_expired", "token_invalid",
                                                                    "invalid_token", "unauthorized"};
    // Either sign is enough: an error without a status compares unequal to 401 and is then judged
    // by its code alone.
    return error.status() == 401 ||
           std::find(kTokenCodes.begin(), kTokenCodes.end(), error.code()) != kTokenCodes.end();
}

} // namespace zedo::services
