/*
 * Carries out browser commands on the BrowserState reached through the session, so the controller
 * holds no state of its own besides that reference. Commands that change the browser do so first
 * and then call persist(), which keeps the saved state in step. Searching, page source and
 * properties only read the current page. The file commands resolve their names through the
 * session's candidate path, and the two that write create the parent folder first.
 */
#include "internet_tools/browser_commands.h"

#include <ctime>

#include "base/errors.h"
#include "base/file_read.h"
#include "base/json.h"
#include "base/text.h"
#include "internet_tools/record_values.h"
#include "internet_tools/web_files.h"
#include "internet_tools/wps_web_session.h"

namespace zedo::internet_tools {

namespace fs = std::filesystem;
using base::Map;
using base::Value;

namespace {

// The bound of 16 MiB, or 16,777,216 bytes, that import_browser_data passes on when it reads a
// file.
constexpr std::size_t kMaxImportBytes = 16 * 1024 * 1024;

// Works on one input character at a time, so the ampersands it adds are not escaped again: `a<b&c`
// becomes `a&lt;b&amp;c`. Quotes are replaced too, which lets page_source put the result inside a
// quoted attribute.
std::string escape_html(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#x27;"; break;
        default: out += c;
        }
    }
    return out;
}

// Only `text` is lowered, so `suffix` must be given in lower case.
bool ends_with_ignoring_case(const std::string& text, std::string_view suffix)
{
    const std::string lower = base::to_lower(text);
    // The length test has to come first, since the unsigned subtraction would wrap round for a
    // text shorter than the suffix.
    return lower.size() >= suffix.size() && lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// For files about to be written: the parent folder is made here. import_browser_data resolves its
// path directly, as reading needs no new folder.
fs::path prepared_path(WpsWebSession& session, const std::string& relative_name)
{
    const fs::path path = session.resolve_candidate_path(Value(relative_name));
    ensure_folder(path.parent_path());
    return path;
}

} // namespace

std::string normalize_save_name(const std::string& name, const std::string& save_kind)
{
    const std::string trimmed = base::strip(name);
    std::string extension;
    if (save_kind == "image") {
        extension = ".jpg";
    } else if (save_kind == "html") {
        extension = ".html";
    } else if (save_kind == "text") {
        extension = ".txt";
    } else if (save_kind == "docx") {
        extension = ".docx";
    }
    // An unknown kind leaves `extension` empty and returns just the trimmed name. For "image",
    // `Photo.JPG` stays as it is, while `photo.png` becomes `photo.png.jpg`.
    return extension.empty() || ends_with_ignoring_case(trimmed, extension) ? trimmed : trimmed + extension;
}

std::string local_time_text()
{
    const std::tm local = local_now();
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    return buffer;
}

// Uses the same style settings as AddressBookState::export_json; change both together if the
// exports are to stay alike.
std::string export_json_text(const Value& value)
{
    base::json::WriteStyle style;
    style.ensure_ascii = false;
    style.item_separator = ",";
    style.indent = 2;
    return base::json::dumps(value, style);
}

Value BrowserCommandController::add_current_favorite(const std::optional<std::string>& title, const std::string& folder)
{
    BrowserState& browser = m_session.browser();
    // The test is for presence, not content: a title given as an empty text is passed on and does
    // not fall back to the page's title.
    const std::string shown = title ? *title : text_of(browser.current_page().get("title"));
    Value favorite = browser.add_favorite(Value(browser.current_url()), shown, folder);
    m_session.persist();
    return favorite;
}

std::size_t BrowserCommandController::find_on_page(const std::string& text) const
{
    const Value page = m_session.browser().current_page();
    const std::string needle = base::to_lower(text);
    // An empty needle must return here, because the loop below would advance by zero and never
    // end.
    if (needle.empty() || page.is_null()) {
        return 0;
    }
    // The line feed keeps a word from matching across the end of the title and the start of the
    // body.
    const std::string haystack = base::to_lower(text_of(page.get("title")) + "\n" + text_of(page.get("body")));
    std::size_t count = 0;
    // Each search resumes behind the last match, so looking for `aa` in `aaaa` counts 2, not 3.
    for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + needle.size())) {
        ++count;
    }
    return count;
}

std::string BrowserCommandController::page_source() const
{
    const Value page = m_session.browser().current_page();
    const std::string title = escape_html(text_of(page.get("title")));
    // The title serves as both document title and heading, and is escaped once above for both
    // places.
    std::string html = R"(<html><head><meta charset="utf-8"><title>)" + title + "</title></head><body><h1>" + title +
                       "</h1><p>" + escape_html(text_of(page.get("body"))) + "</p>";
    for (const Value& link : items_of(page.get("links"))) {
        html += "<p><a href=\"" + escape_html(text_of(link.get("url"))) + "\">" + escape_html(text_of(link.get("text"))) +
                "</a></p>";
    }
    return html + "</body></html>";
}

Value BrowserCommandController::properties() const
{
    BrowserState& browser = m_session.browser();
    return Value(Map{{"标题", Value(text_of(browser.current_page().get("title")))},
                     {"address", Value(browser.current_url())},
                     {"类型", Value("HTML 文档")},
                     {"协议", Value("本地 HTTP")},
                     {"安全", Value("此区域不加密")}});
}

bool BrowserCommandController::toggle_view(const std::string& name)
{
    // The default of true applies to a switch that was never set, so its first toggle stores
    // false.
    const bool enabled = !truthy(m_session.browser().view().get(name), true);
    m_session.browser().set_view(name, enabled);
    m_session.persist();
    return enabled;
}

bool BrowserCommandController::toggle_offline()
{
    const bool enabled = !m_session.browser().offline();
    m_session.browser().set_offline(enabled);
    m_session.persist();
    return enabled;
}

void BrowserCommandController::stop()
{
    m_session.browser().stop();
    m_session.persist();
}

fs::path BrowserCommandController::create_shortcut(const std::string& relative_name)
{
    std::string name = base::strip(relative_name);
    // The blank name is replaced before the extension is checked; the other way round it would end
    // up as just `.url`.
    if (name.empty()) {
        name = "Internet 快捷方式.url";
    }
    if (!ends_with_ignoring_case(name, ".url")) {
        name += ".url";
    }
    const fs::path path = prepared_path(m_session, name);
    write_file_bytes(path, platform_text("[InternetShortcut]\nURL=" + m_session.browser().current_url() + "\n"));
    return path;
}

fs::path BrowserCommandController::export_browser_data(const std::string& relative_name)
{
    const fs::path path = prepared_path(m_session, relative_name);
    const BrowserState& browser = m_session.browser();
    Value folders = Value::list();
    for (const std::string& folder : browser.favorite_folders()) {
        folders.append(Value(folder));
    }
    const Value data(Map{{"favorites", browser.favorites()}, {"favorite_folders", folders},
                         {"options", browser.options()}, {"view", browser.view()}});
    write_file_bytes(path, platform_text(export_json_text(data)));
    return path;
}

bool BrowserCommandController::import_browser_data(const std::string& relative_name)
{
    const fs::path path = m_session.resolve_candidate_path(Value(relative_name));
    // Reading, parsing and importing all come before persist(), so an exception in any of them
    // leaves the saved state untouched.
    m_session.browser().import_data(base::json::parse(base::read_file_limited(path, kMaxImportBytes)));
    m_session.persist();
    return true;
}

std::string BrowserCommandController::synchronize()
{
    // Taken once, so the stored text and the returned one are identical even if the second changes
    // in between.
    const std::string now = local_time_text();
    // Recording this time is the command's whole effect on the browser; no favorites or options
    // are exchanged.
    m_session.browser().set_option("synchronization", "last_run", Value(now));
    m_session.persist();
    return now;
}

} // namespace zedo::internet_tools
