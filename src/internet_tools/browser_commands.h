#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/value.h"

namespace zedo::internet_tools {

class WpsWebSession;

/// The simulated browser's commands that have no window of their own. Every change is persisted at once.
class BrowserCommandController {
public:
    explicit BrowserCommandController(WpsWebSession& session) : m_session(session) {}

    /// Adds the current page to the favorites (title: the given one, else the page's); returns the entry.
    base::Value add_current_favorite(const std::optional<std::string>& title = std::nullopt,
                                     const std::string& folder = {});
    /// Non-overlapping occurrences of the text in the current page's title, a line feed and its body, ignoring
    /// case; 0 for an empty text or without a page.
    std::size_t find_on_page(const std::string& text) const;
    /// The current page as an HTML document (title, heading, body paragraph and one paragraph per link).
    std::string page_source() const;
    /// The properties sheet of the current page, in display order.
    base::Value properties() const;
    /// Flips a view switch (a missing switch counts as on); returns the new value.
    bool toggle_view(const std::string& name);
    bool toggle_offline();
    void stop();
    /// Writes an Internet shortcut to the current address ("Internet 快捷方式.url" when the name is blank;
    /// ".url" appended unless present); not recorded in the state. Returns the path.
    std::filesystem::path create_shortcut(const std::string& relative_name);
    /// Writes {favorites, favorite_folders, options, view} as JSON into the candidate folder.
    std::filesystem::path export_browser_data(const std::string& relative_name);
    /// Reads exported browser data from the candidate folder into the browser; returns true.
    bool import_browser_data(const std::string& relative_name);
    /// Stores the local time under `synchronization`.`last_run`; returns it.
    std::string synchronize();

private:
    WpsWebSession& m_session;
};

/// A save name with the kind's extension (".jpg", ".html", ".txt", ".docx") appended unless it already ends
/// with it (any case); the name is trimmed first.
std::string normalize_save_name(const std::string& name, const std::string& save_kind);

/// The local time as "YYYY-MM-DD HH:MM:SS".
std::string local_time_text();

/// The JSON form the tools export: two-space indentation, non-ASCII characters kept.
std::string export_json_text(const base::Value& value);

} // namespace zedo::internet_tools
