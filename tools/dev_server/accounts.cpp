/*
 * Keeps users, bearer tokens and SMS codes in the shared server state, reading it for lookups and
 * updating it for changes. An SMS login runs from record_sms_code through consume_sms_code to
 * sign_in, whose token authenticate later resolves to a phone number. Updates go through
 * accounts_of, which creates missing tables, while reads use find_path, which changes nothing.
 * Times are compared in whole seconds, and a record stops being valid at the very second it
 * expires.
 */
#include "accounts.h"

#include <openssl/evp.h>

#include <ctime>
#include <regex>
#include <stdexcept>

#include "base/hash.h"
#include "base/ids.h"
#include "http_json.h"

namespace zedo::dev_server {
namespace {

using nlohmann::json;

// The count is not stored with the hashes, so changing it makes every stored password stop
// matching.
constexpr int kPbkdf2Iterations = 20000;

long long now()
{
    return static_cast<long long>(std::time(nullptr));
}

// The result has two characters per byte: 32 bytes give a 64-character token.
std::string random_hex(std::size_t bytes)
{
    const std::string random = base::random_bytes(bytes);
    return base::hex_lower(random.data(), random.size());
}

// The salt goes in as its hex text, not as decoded bytes, and both callers must keep to that. The
// same password and salt give the same 64-character digest, which is what password_matches relies
// on.
std::string password_digest(const std::string& password, const std::string& salt)
{
    unsigned char out[32];
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                          kPbkdf2Iterations, EVP_sha256(), sizeof out, out) != 1) {
        throw std::runtime_error("PBKDF2 failed");
    }
    return base::hex_lower(out, sizeof out);
}

// A missing table, or one that is not an object, becomes an empty object, so callers can index it
// directly. The reference points into the state and must not outlive the update callback.
json& accounts_of(json& state)
{
    json& accounts = state["accounts"];
    for (const char* key : {"users", "tokens", "sms"}) {
        if (!accounts[key].is_object()) {
            accounts[key] = json::object();
        }
    }
    return accounts;
}

const json* find_path(const json& state, std::initializer_list<const char*> keys)
{
    const json* node = &state;
    for (const char* key : keys) {
        // The check has to precede the indexing: on a const json, operator[] with a missing key is
        // undefined behaviour rather than an insertion.
        if (!node->is_object() || !node->contains(key)) {
            return nullptr;
        }
        node = &(*node)[key];
    }
    return node;
}

} // namespace

bool valid_phone(const std::string& phone)
{
    // Compiled once and reused. The pattern takes a 1, a digit from 3 to 9 and nine more digits,
    // 11 in all.
    static const std::regex pattern("^1[3-9][0-9]{9}$");
    return std::regex_match(phone, pattern);
}

std::optional<std::string> authenticate(ServerContext& ctx, const httplib::Request& req, httplib::Response& res)
{
    const std::string token = bearer_token(req);
    if (token.empty()) {
        send_error(res, 401, "unauthorized", "请先登录");
        return std::nullopt;
    }
    std::optional<std::string> phone;
    bool expired = false;
    ctx.state.read([&](const json& state) {
        const json* record = find_path(state, {"accounts", "tokens"});
        if (record == nullptr || !record->contains(base::sha256_hex(token))) {
            return;
        }
        const json& entry = (*record)[base::sha256_hex(token)];
        // A record without an expiry counts as expired. The phone is filled in even then, which
        // lets the code below tell an expired token from an unknown one.
        expired = entry.value("expires_at", 0LL) <= now();
        phone = entry.value("phone", std::string());
    });
    if (!phone) {
        send_error(res, 401, "token_invalid", "登录状态无效，请重新登录");
        return std::nullopt;
    }
    if (expired) {
        send_error(res, 401, "token_expired", "登录已过期，请重新登录");
        return std::nullopt;
    }
    return phone;
}

json public_user(const json& state, const std::string& phone)
{
    const json* user = find_path(state, {"accounts", "users", phone.c_str()});
    // An unknown account yields a null nickname rather than an error.
    json nickname = user != nullptr && user->contains("nickname") ? (*user)["nickname"] : json(nullptr);
    return {{"phone", phone}, {"nickname", nickname}};
}

void create_account(ServerContext& ctx, const std::string& phone)
{
    ctx.state.update([&](json& state) {
        json& users = accounts_of(state)["users"];
        // Runs at every sign-in, so the check keeps an existing user's nickname and password from
        // being overwritten.
        if (!users.contains(phone)) {
            users[phone] = {{"nickname", nullptr}, {"created_at", now()}};
        }
    });
}

std::string sign_in(ServerContext& ctx, const std::string& phone)
{
    create_account(ctx, phone);
    const std::string token = random_hex(32);
    ctx.state.update([&](json& state) {
        // Each sign-in adds an entry and leaves earlier tokens valid, so an account can be signed
        // in on several devices.
        accounts_of(state)["tokens"][base::sha256_hex(token)] = {{"phone", phone},
                                                           {"expires_at", now() + kTokenLifetimeSeconds}};
    });
    return token;
}

std::optional<long long> record_sms_code(ServerContext& ctx, const std::string& phone, const std::string& purpose)
{
    std::optional<long long> wait;
    ctx.state.update([&](json& state) {
        json& sms = accounts_of(state)["sms"];
        const std::string key = purpose + ":" + phone;
        const long long sent_at = sms.contains(key) ? sms[key].value("sent_at", 0LL) : 0LL;
        // With a code sent at 1000, a request at 1045 must wait 15 seconds and one at 1060 goes
        // through. Purposes have separate keys, so a login code does not delay a reset code.
        if (sent_at + kSmsRetryAfterSeconds > now()) {
            wait = sent_at + kSmsRetryAfterSeconds - now();
            return;
        }
        sms[key] = {{"code", ctx.sms_code}, {"sent_at", now()}, {"expires_at", now() + kSmsCodeLifetimeSeconds}};
    });
    return wait;
}

bool consume_sms_code(ServerContext& ctx, const std::string& phone, const std::string& purpose,
                      const std::string& code)
{
    bool accepted = false;
    ctx.state.update([&](json& state) {
        json& sms = accounts_of(state)["sms"];
        const std::string key = purpose + ":" + phone;
        if (!sms.contains(key)) {
            return;
        }
        const json& entry = sms[key];
        accepted = entry.value("code", std::string()) == code && entry.value("expires_at", 0LL) > now();
        // The entry reference dangles after the erase, so the result is worked out first. Erasing
        // also drops the send time, so a new code can be requested at once.
        if (accepted) {
            sms.erase(key);
        }
    });
    return accepted;
}

bool account_exists(ServerContext& ctx, const std::string& phone)
{
    bool exists = false;
    ctx.state.read([&](const json& state) { exists = find_path(state, {"accounts", "users", phone.c_str()}) != nullptr; });
    return exists;
}

void store_password(ServerContext& ctx, const std::string& phone, const std::string& password)
{
    const std::string salt = random_hex(16);
    // Derived before the update, so the slow hashing stays out of the callback. Salt and hash must
    // be replaced together, since neither verifies without the other.
    const std::string digest = password_digest(password, salt);
    ctx.state.update([&](json& state) {
        json& user = accounts_of(state)["users"][phone];
        if (!user.contains("nickname")) {
            user["nickname"] = nullptr;
        }
        user["password_salt"] = salt;
        user["password_hash"] = digest;
    });
}

bool password_matches(ServerContext& ctx, const std::string& phone, const std::string& password)
{
    std::string salt;
    std::string digest;
    ctx.state.read([&](const json& state) {
        const json* user = find_path(state, {"accounts", "users", phone.c_str()});
        if (user != nullptr) {
            salt = user->value("password_salt", std::string());
            digest = user->value("password_hash", std::string());
        }
    });
    // The digest is empty for an unknown account or one without a password; testing that first
    // refuses both without hashing.
    return !digest.empty() && password_digest(password, salt) == digest;
}

int expire_tokens(ServerContext& ctx, const std::string& phone)
{
    int count = 0;
    ctx.state.update([&](json& state) {
        for (auto& item : accounts_of(state)["tokens"].items()) {
            if (phone.empty() || item.value().value("phone", std::string()) == phone) {
                // The entry stays in the table, so authenticate answers "token_expired" rather
                // than "token_invalid". Tokens that had already expired are counted too.
                item.value()["expires_at"] = 0;
                ++count;
            }
        }
    });
    return count;
}

} // namespace zedo::dev_server
