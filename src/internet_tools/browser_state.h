#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/value.h"

namespace zedo::internet_tools {

/// The simulated browser of one internet question: the site's pages, the history with its current position,
/// favorites, options and view switches. Operations hand out copies of page records; an unknown address raises
/// ValueError "unknown local page: <address as given>".
class BrowserState {
public:
    /// A browser on the site: `home_url` and every page address normalised; no history.
    BrowserState(const base::Value& home_url, const base::Value& pages);
    /// Builds the browser back from its stored form; every key but `home_url` is optional. Refused addresses and
    /// values of the wrong kind raise ValueError.
    static BrowserState from_dict(const base::Value& data);
    /// The stored form with the keys home_url, pages, history, history_index, favorites, favorite_folders,
    /// options, view, offline, stopped.
    base::Value to_dict() const;

    std::string current_url() const;
    /// A copy of the current page, or null.
    base::Value current_page() const;
    /// Makes the page current after dropping the forward history; clears `stopped`.
    base::Value navigate(const base::Value& url);
    base::Value back();
    base::Value forward();
    base::Value refresh();
    /// Navigates to the `home_page` option, else to the site's home.
    base::Value home();
    void stop() { m_stopped = true; }

    std::string create_favorite_folder(const std::string& name);
    /// Adds or (for a known address) replaces a favorite; returns a copy of the entry.
    base::Value add_favorite(const base::Value& url, const std::string& title = {}, const std::string& folder = {});
    void remove_favorite(const base::Value& url);
    void set_option(const std::string& section, const std::string& key, const base::Value& value);
    void set_view(const std::string& name, bool enabled);
    void set_offline(bool enabled) { m_offline = enabled; }

    /// Pages (in address order) whose record text holds the trimmed, lower-cased needle: {url, title, key}.
    base::Value search_pages(const std::string& text) const;
    bool has_visited(const base::Value& url) const;
    /// A copy of the first page (in site order) with that key, or null.
    base::Value page_by_key(const std::string& key) const;
    /// The address of that page, or an empty text.
    std::string url_by_key(const std::string& key) const;

    const std::string& home_url() const { return m_home_url; }
    const base::Map& pages() const { return m_pages; }
    const std::vector<std::string>& history() const { return m_history; }
    std::int64_t history_index() const { return m_history_index; }
    const base::Value& favorites() const { return m_favorites; }
    const std::vector<std::string>& favorite_folders() const { return m_favorite_folders; }
    const base::Value& options() const { return m_options; }
    const base::Value& view() const { return m_view; }
    bool offline() const { return m_offline; }
    bool stopped() const { return m_stopped; }
    /// Imports exported browser data: `favorites` and `favorite_folders` replace the lists (missing keys give
    /// empty lists); `options` and `view` are merged key by key, an imported section replacing the whole
    /// section. Values of the wrong kind raise ValueError and change nothing.
    void import_data(const base::Value& data);

private:
    BrowserState() = default;
    const base::Value& page_at(const std::string& normalised, const base::Value& as_given) const;
    void use_defaults();

    std::string m_home_url;
    base::Map m_pages;
    std::vector<std::string> m_history;
    std::int64_t m_history_index = -1;
    base::Value m_favorites = base::Value::list();
    std::vector<std::string> m_favorite_folders;
    base::Value m_options;
    base::Value m_view;
    bool m_offline = false;
    bool m_stopped = false;
};

} // namespace zedo::internet_tools
