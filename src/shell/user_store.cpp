/*
 * Keeps the user cache as one JSON file that is read afresh for each operation; only the path and
 * the lock stay in memory. A change loads the whole store, edits it as a value and saves it whole
 * under one lock. Loading turns a missing or unusable file into the default store, whereas saving
 * tells the two apart, so that an unusable file is moved aside before the new one takes its place.
 */
#include "shell/user_store.h"

#include "base/atomic_file.h"
#include "base/errors.h"
#include "base/file_read.h"
#include "base/ids.h"
#include "base/json.h"
#include "base/text.h"
#include "services/accounts/login_flow.h"

namespace zedo::shell {
namespace {

using base::Value;

// Members that would hold a secret if a profile ever carried them; removed whenever a profile is updated.
constexpr std::string_view kForbiddenProfileMembers[] = {"password", "password_hash", "password_salt", "token",
                                                         "token_digest", "challenge", "code", "devCode"};

std::string store_text(const Value& data)
{
    base::json::WriteStyle style;
    style.ensure_ascii = false;
    style.indent = 2;
    style.item_separator = ",";
    style.key_separator = ": ";
    return base::json::dumps(data, style);
}

// The store a file holds, or nothing when it is not a JSON object.
std::optional<Value> parse_store(const std::string& text)
{
    try {
        Value data = base::json::parse(text);
        if (!data.is_map()) {
            return std::nullopt;
        }
        base::Map& map = data.as_map();
        if (!map.contains("current_phone")) map["current_phone"] = Value("");
        if (!map.contains("users")) map["users"] = Value(base::Map{});
        return data;
    } catch (const base::Error&) {
        return std::nullopt;
    }
}

// What the store file holds: nothing when it is missing, an empty optional inside when it exists but cannot be
// read, is too large or is not a JSON object.
struct StoreFile {
    bool exists = false;
    std::optional<Value> data;
};

StoreFile read_store_file(const std::filesystem::path& path)
{
    try {
        std::optional<std::string> text = base::read_small_file(path, kMaxUserStoreBytes);
        if (!text) {
            // A missing file leaves `exists` false, so a save has nothing to set aside.
            return {};
        }
        if (text->empty()) {
            return {true, default_user_store()}; // An empty file holds nothing worth keeping.
        }
        // A text over the limit is not parsed; it counts as an existing file without usable data,
        // just like broken JSON.
        return {true, text->size() > kMaxUserStoreBytes ? std::nullopt : parse_store(*text)};
    } catch (const base::Error&) {
        return {true, std::nullopt};
    }
}

// The `users` map of a store, replaced by an empty one when the file held something else there.
base::Map& users_of(Value& data)
{
    Value& users = data.as_map()["users"];
    if (!users.is_map()) {
        users = Value(base::Map{});
    }
    return users.as_map();
}

} // namespace

// An empty text is returned as it is, so callers that want a fallback must test for it as well.
std::optional<std::string> LocalUserProfile::nickname() const
{
    const Value* value = profile.get("nickname");
    if (value == nullptr || !value->is_text()) {
        return std::nullopt;
    }
    return value->as_text();
}

Value default_user_store()
{
    return Value(base::Map{{"current_phone", ""}, {"users", Value(base::Map{})}});
}

UserStore::UserStore(std::filesystem::path path) : m_path(std::move(path)) {}

Value UserStore::load_user_store() const
{
    std::lock_guard lock(m_lock);
    StoreFile file = read_store_file(m_path);
    // The reason for falling back to the default is lost here; save_user_store reads the file
    // again to find it out.
    return file.data ? std::move(*file.data) : default_user_store();
}

void UserStore::save_user_store(const Value& data) const
{
    std::lock_guard lock(m_lock);
    // The file is checked under the same lock as the write. After a load that fell back to the
    // default, this is the step that keeps the unusable file from being replaced.
    if (const StoreFile file = read_store_file(m_path); file.exists && !file.data) {
        base::set_aside_unreadable(m_path, "user store");
    }
    base::AtomicWriteOptions options;
    options.naming = base::TempNaming::ProcessThread;
    // The first save may come before the folder exists.
    options.create_parents = true;
    base::atomic_write_text(m_path, store_text(data), options);
}

void UserStore::cache_authenticated_user(const Value& user) const
{
    const Value* phone_value = user.is_map() ? user.get("phone") : nullptr;
    // A value that is no map, or a phone that is missing or not a text, becomes an empty number
    // and fails the check below with the others.
    const std::string phone = phone_value != nullptr && phone_value->is_text() ? base::strip(phone_value->as_text()) : "";
    if (!services::is_mainland_phone(phone)) {
        throw base::ValueError("invalid authenticated user");
    }
    // Held from load to save, so that no other thread's change falls in between and gets lost.
    // Both calls take the lock again, which a plain mutex would not allow.
    std::lock_guard lock(m_lock);
    Value data = load_user_store();
    base::Map& users = users_of(data);
    // An existing profile is the starting point, so members this code does not know survive; an
    // entry that is not a map is replaced by an empty one.
    Value profile = users.contains(phone) && users.at(phone).is_map() ? users.at(phone) : Value(base::Map{});
    for (std::string_view member : kForbiddenProfileMembers) {
        profile.as_map().erase(Value(member));
    }
    // The nickname is the one member taken over from the API's map. When it is absent the cached
    // one stays; a null is stored and later reads as no nickname.
    if (const Value* nickname = user.get("nickname")) {
        profile.as_map()["nickname"] = *nickname;
    }
    users[phone] = std::move(profile);
    data.as_map()["current_phone"] = Value(phone);
    save_user_store(data);
}

std::optional<LocalUserProfile> UserStore::get_current_user() const
{
    const Value data = load_user_store();
    const Value* phone = data.get("current_phone");
    const Value* users = data.get("users");
    // A member of the wrong type is treated like a missing one, because the file's content below
    // the top level is not checked on loading.
    if (phone == nullptr || !phone->is_text() || phone->as_text().empty() || users == nullptr || !users->is_map()) {
        return std::nullopt;
    }
    const Value* profile = users->get(phone->as_text());
    if (profile == nullptr || !profile->is_map() || profile->as_map().empty()) {
        return std::nullopt;
    }
    LocalUserProfile current{phone->as_text(), *profile};
    // The number is added to the returned copy only; the file keeps it as the key of the profile.
    current.profile.as_map()["phone"] = Value(phone->as_text());
    return current;
}

// Leaves the profiles alone. With an empty number get_current_user then finds nobody, yet each
// cached nickname is still there for the next sign-in.
void UserStore::write_current_phone(std::string_view phone) const
{
    std::lock_guard lock(m_lock);
    Value data = load_user_store();
    data.as_map()["current_phone"] = Value(phone);
    save_user_store(data);
}

} // namespace zedo::shell
