/*
 * Checks how a sync address is cleaned up and chosen: accepted text comes back in one normal form,
 * and anything else throws a ValueError with one fixed message. The environment is passed in as a
 * lookup function, so the tests set no process variables.
 */
#include <gtest/gtest.h>

#include "base/errors.h"
#include "services/sync_config.h"

namespace zedo::services {
namespace {

TEST(SyncConfig, BaseAddressesAreNormalised)
{
    const std::pair<const char*, const char*> accepted[] = {
        {"https://api.example.test", "https://api.example.test/"},
        {"  HTTPS://api.example.test/v1 ", "https://api.example.test/v1/"},
        {"https://127.0.0.1:8443/base/", "https://127.0.0.1:8443/base/"},
        {"https://[::1]:8443", "https://[::1]:8443/"},
        {"https://Host.Example.test//", "https://Host.Example.test//"},
    };
    for (const auto& [input, expected] : accepted) {
        EXPECT_EQ(normalize_api_base_url(input), expected) << input;
    }
}

TEST(SyncConfig, AnythingButAPlainHttpsAddressIsRefused)
{
    const char* refused[] = {
        "http://api.example.test/",     "ftp://api.example.test/",        "api.example.test",
        "https://",                     "https:///path",                  "https://user@api.example.test/",
        "https://user:pw@api.example.test/", "https://api.example.test/?a=1", "https://api.example.test/#top",
        "https://api.example.test:port/", "https://api example.test/",     "https://:443/",
        "",
    };
    for (const char* input : refused) {
        try {
            normalize_api_base_url(input);
            ADD_FAILURE() << "accepted: " << input;
        } catch (const base::ValueError& error) {
            EXPECT_STREQ(error.what(), "sync API base must be a plain HTTPS URL");
        }
    }
}

TEST(SyncConfig, EnvironmentChoosesTheAddress)
{
    // An unset variable gives the default constant exactly, final slash included.
    EXPECT_EQ(api_base_url([](const std::string&) { return std::nullopt; }), std::string(DEFAULT_API_BASE_URL));
    EXPECT_EQ(api_base_url([](const std::string& name) -> std::optional<std::string> {
                  return name == "KARVO_SYNC_API_BASE_URL" ? std::optional<std::string>("https://127.0.0.1:9")
                                                           : std::nullopt;
              }),
              "https://127.0.0.1:9/");
    // A bad override throws; it does not fall back to the default.
    EXPECT_THROW(api_base_url([](const std::string&) { return std::optional<std::string>("http://x/"); }),
                 base::ValueError);
}

} // namespace
} // namespace zedo::services
