/*
 * Simulates a browser over a set of page records held in memory. Addresses passed in by callers go
 * through normalize_url before they are looked up or compared. navigate extends the history, back
 * and forward only move the index within it, and the current page is looked up afresh from that
 * index. Both ways of building a browser end in use_defaults, which makes sure that the options
 * and the view are maps; set_view and import_data rely on that.
 */
#include "internet_tools/browser_state.h"

#include <algorithm>

#include "base/errors.h"
#include "base/text.h"
#include "internet_tools/record_values.h"
#include "internet_tools/web_addresses.h"

namespace zedo::internet_tools {

using base::Map;
using base::Value;
using base::ValueError;

namespace {

const Value& required_kind(const Value* value, base::Kind kind, const char* name)
{
    if (value == nullptr || value->kind() != kind) {
        throw ValueError(std::string("browser state field has the wrong type: ") + name);
    }
    return *value;
}

Map normalised_pages(const Value& pages)
{
    Map result;
    for (const base::MapEntry& entry : required_kind(&pages, base::Kind::Map, "pages").as_map()) {
        result.set(Value(normalize_url(entry.key)), entry.value);
    }
    return result;
}

/// Every scalar of a record, depth first, as text joined by blanks: what the page search looks through.
void collect_text(const Value& value, std::string& out)
{
    if (value.is_map()) {
        for (const base::MapEntry& entry : value.as_map()) {
            collect_text(entry.value, out);
        }
    } else if (value.is_sequence()) {
        for (const Value& item : value.items()) {
            collect_text(item, out);
        }
    } else if (!value.is_null()) {
        // The blank goes in only once something has been collected. Map keys are left out, so a
        // search cannot hit field names.
        out.append(out.empty() ? "" : " ").append(text_of(&value));
    }
}

bool is_nonempty_map(const Value* value)
{
    return value != nullptr && value->is_map() && !value->as_map().empty();
}

} // namespace

BrowserState::BrowserState(const Value& home_url, const Value& pages)
    : m_home_url(normalize_url(home_url)), m_pages(normalised_pages(pages))
{
    use_defaults();
}

// Works on whole maps: options or a view that are absent, empty or of another kind give way to the
// full default, while a non-empty map stays as it is even if it lacks some default keys. The
// default home page comes from m_home_url, which therefore has to be set first.
void BrowserState::use_defaults()
{
    if (!is_nonempty_map(&m_options)) {
        m_options = Value(Map{{"general", Value(Map{{"home_page", Value(m_home_url)}})}});
    }
    if (!is_nonempty_map(&m_view)) {
        m_view = Value(Map{{"tool_bar", Value(true)},
                           {"status_bar", Value(true)},
                           {"address_bar", Value(true)},
                           {"browser_bar", Value(false)}});
    }
}

BrowserState BrowserState::from_dict(const Value& data)
{
    const Value* home = data.get("home_url");
    if (home == nullptr) {
        throw ValueError("browser state needs home_url");
    }
    BrowserState state;
    state.m_home_url = normalize_url(*home);
    state.m_pages = data.get("pages") ? normalised_pages(*data.get("pages")) : Map{};
    // Normalising here lets has_visited and current_page compare stored addresses directly. They
    // are not checked against the pages.
    for (const Value& url : items_of(data.get("history"))) {
        state.m_history.push_back(normalize_url(url));
    }
    const Value* index = data.get("history_index");
    state.m_history_index = index ? required_kind(index, base::Kind::Int, "history_index").as_int64() : -1;
    // An index past the end is pulled back to the last entry: with three entries 7 becomes 2, and
    // with none 0 becomes -1, meaning no current page. The size is cast to a signed type because
    // -1 compared with an unsigned size would count as huge.
    if (state.m_history_index >= static_cast<std::int64_t>(state.m_history.size())) {
        state.m_history_index = static_cast<std::int64_t>(state.m_history.size()) - 1;
    }
    state.m_favorites = Value::list(items_of(data.get("favorites")));
    for (const Value& folder : items_of(data.get("favorite_folders"))) {
        state.m_favorite_folders.push_back(text_of(&folder));
    }
    state.m_options = data.get("options") ? *data.get("options") : Value();
    state.m_view = data.get("view") ? *data.get("view") : Value();
    state.m_offline = data.get("offline") ? required_kind(data.get("offline"), base::Kind::Bool, "offline").as_bool() : false;
    state.m_stopped = data.get("stopped") ? required_kind(data.get("stopped"), base::Kind::Bool, "stopped").as_bool() : false;
    state.use_defaults();
    return state;
}

Value BrowserState::to_dict() const
{
    Value history = Value::list();
    for (const std::string& url : m_history) {
        history.append(Value(url));
    }
    Value folders = Value::list();
    for (const std::string& folder : m_favorite_folders) {
        folders.append(Value(folder));
    }
    return Value(Map{{"home_url", Value(m_home_url)}, {"pages", Value(m_pages)}, {"history", history},
                     {"history_index", Value(m_history_index)}, {"favorites", m_favorites},
                     {"favorite_folders", folders}, {"options", m_options}, {"view", m_view},
                     {"offline", Value(m_offline)}, {"stopped", Value(m_stopped)}});
}

// Looks up the normalised address but reports the caller's own spelling. The reference points into
// m_pages, so it must not outlive a change to that map.
const Value& BrowserState::page_at(const std::string& normalised, const Value& as_given) const
{
    const Value* page = m_pages.find(normalised);
    if (page == nullptr) {
        throw ValueError("unknown local page: " + text_of(&as_given));
    }
    return *page;
}

std::string BrowserState::current_url() const
{
    return m_history_index < 0 ? std::string() : m_history[static_cast<std::size_t>(m_history_index)];
}

// Gives null without a history position, and also when the current address has no page, which can
// happen after from_dict.
Value BrowserState::current_page() const
{
    const Value* page = m_history_index < 0 ? nullptr : m_pages.find(current_url());
    return page ? *page : Value();
}

Value BrowserState::navigate(const Value& url)
{
    const std::string address = normalize_url(url);
    // The lookup comes before any change, so an unknown address throws with history and position
    // untouched.
    const Value& page = page_at(address, url);
    // Cuts everything after the current position. With A, B, C and index 0 the history shrinks to
    // A, then D is appended and the index becomes 1; index -1 empties it first.
    m_history.resize(static_cast<std::size_t>(m_history_index + 1));
    m_history.push_back(address);
    m_history_index = static_cast<std::int64_t>(m_history.size()) - 1;
    m_stopped = false;
    return page;
}

Value BrowserState::back()
{
    if (m_history_index > 0) {
        --m_history_index;
    }
    return current_page();
}

Value BrowserState::forward()
{
    // With two entries, index 0 moves to 1 and index 1 stays. An empty history compares 0 < 0, so
    // -1 stays too.
    if (m_history_index + 1 < static_cast<std::int64_t>(m_history.size())) {
        ++m_history_index;
    }
    return current_page();
}

Value BrowserState::refresh()
{
    m_stopped = false;
    return current_page();
}

// Goes through navigate, so it adds a history entry, drops the forward history and throws when the
// chosen address is no page of the site.
Value BrowserState::home()
{
    const Value* general = m_options.is_map() ? m_options.get("general") : nullptr;
    const Value* home_page = general ? general->get("home_page") : nullptr;
    return navigate(home_page && truthy(home_page, false) ? *home_page : Value(m_home_url));
}

std::string BrowserState::create_favorite_folder(const std::string& name)
{
    const std::string trimmed = base::strip(name);
    if (trimmed.empty()) {
        throw ValueError("favorite folder name is required");
    }
    // Names are compared exactly, so "News" and "news" are two folders. An existing name adds
    // nothing and is no error.
    if (std::find(m_favorite_folders.begin(), m_favorite_folders.end(), trimmed) == m_favorite_folders.end()) {
        m_favorite_folders.push_back(trimmed);
    }
    return trimmed;
}

Value BrowserState::add_favorite(const Value& url, const std::string& title, const std::string& folder)
{
    const std::string address = normalize_url(url);
    // Done before the folder is created, so an unknown address leaves no new folder behind.
    const Value& page = page_at(address, url);
    const std::string folder_name = base::strip(folder);
    if (!folder_name.empty()) {
        create_favorite_folder(folder_name);
    }
    std::string shown = title;
    if (shown.empty()) {
        shown = text_of(page.get("title"));
    }
    const Value entry(Map{{"url", Value(address)}, {"title", Value(shown.empty() ? address : shown)},
                          {"folder", Value(folder_name)}});
    // Stored addresses are normalised for the comparison because from_dict and import_data take
    // favorites as they come. A match is overwritten in place, which keeps its position in the
    // list.
    for (Value& favorite : m_favorites.items()) {
        if (normalize_url(favorite.get("url") ? *favorite.get("url") : Value()) == address) {
            favorite = entry;
            return entry;
        }
    }
    m_favorites.append(entry);
    return entry;
}

void BrowserState::remove_favorite(const Value& url)
{
    const std::string address = normalize_url(url);
    Value::Items& items = m_favorites.items();
    std::erase_if(items, [&address](const Value& favorite) {
        return normalize_url(favorite.get("url") ? *favorite.get("url") : Value()) == address;
    });
}

void BrowserState::set_option(const std::string& section, const std::string& key, const Value& value)
{
    store_option(m_options, section, key, value);
}

void BrowserState::set_view(const std::string& name, bool enabled)
{
    m_view.as_map().set(Value(name), Value(enabled));
}

Value BrowserState::search_pages(const std::string& text) const
{
    const std::string needle = base::to_lower(base::strip(text));
    Value matches = Value::list();
    // An empty needle would be found in every text, so it is answered with no matches instead.
    if (needle.empty()) {
        return matches;
    }
    std::vector<const base::MapEntry*> ordered;
    for (const base::MapEntry& entry : m_pages) {
        ordered.push_back(&entry);
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const base::MapEntry* a, const base::MapEntry* b) { return a->key.as_text() < b->key.as_text(); });
    for (const base::MapEntry* entry : ordered) {
        // Only the record is searched, not the address it is stored under. As values are joined by
        // blanks, "red car" also matches a field "Red" followed by a field "Car".
        std::string haystack;
        collect_text(entry->value, haystack);
        if (base::to_lower(haystack).find(needle) == std::string::npos) {
            continue;
        }
        const std::string title = text_of(entry->value.get("title"));
        matches.append(Value(Map{{"url", entry->key},
                                 {"title", Value(title.empty() ? entry->key.as_text() : title)},
                                 {"key", Value(text_of(entry->value.get("key")))}}));
    }
    return matches;
}

// Searches the whole history, including entries ahead of the current position.
bool BrowserState::has_visited(const Value& url) const
{
    const std::string address = normalize_url(url);
    return std::find(m_history.begin(), m_history.end(), address) != m_history.end();
}

Value BrowserState::page_by_key(const std::string& key) const
{
    for (const base::MapEntry& entry : m_pages) {
        // The test for a present key matters when `key` is empty: a page without one must not
        // match.
        if (entry.value.is_map() && text_of(entry.value.get("key")) == key && entry.value.get("key")) {
            return entry.value;
        }
    }
    return Value();
}

std::string BrowserState::url_by_key(const std::string& key) const
{
    for (const base::MapEntry& entry : m_pages) {
        if (entry.value.is_map() && entry.value.get("key") && text_of(entry.value.get("key")) == key) {
            return entry.key.as_text();
        }
    }
    return {};
}

// Reads and checks everything into local values and stores them only at the end, because a wrong
// `view` is found after `options` has already been merged.
void BrowserState::import_data(const Value& data)
{
    if (!data.is_map()) {
        throw ValueError("browser data must be a JSON object");
    }
    const Value favorites = Value::list(items_of(data.get("favorites")));
    std::vector<std::string> folders;
    for (const Value& folder : items_of(data.get("favorite_folders"))) {
        folders.push_back(text_of(&folder));
    }
    Value options = m_options;
    Value view = m_view;
    for (auto [target, key] : {std::pair{&options, "options"}, std::pair{&view, "view"}}) {
        const Value* update = data.get(key);
        if (update == nullptr) {
            continue;
        }
        // Top-level keys that the import does not name keep their present value.
        for (const base::MapEntry& entry : required_kind(update, base::Kind::Map, key).as_map()) {
            target->as_map().set(entry.key, entry.value);
        }
    }
    m_favorites = favorites;
    m_favorite_folders = std::move(folders);
    m_options = std::move(options);
    m_view = std::move(view);
}

} // namespace zedo::internet_tools
