#include "wps_spreadsheet_scoring/package/string_scan.h"

#include "wps_spreadsheet_scoring/package/sheet_index.h"

namespace zedo::wps_spreadsheet_scoring {

namespace {

// Levels of the root, an item and its direct children.
constexpr std::size_t ROOT_DEPTH = 1;
constexpr std::size_t ITEM_DEPTH = 2;
constexpr std::size_t DIRECT_DEPTH = 3;
// Run properties (level 4) hold at most 64 levels before the model's copy of them is refused; a table that
// goes deeper is left to the tree, which reports that refusal.
constexpr std::size_t DEEPEST_READ = 4 + 64;

} // namespace

void StringScanner::start(const char* name)
{
    if (!m_open.empty()) {
        m_open.back().child_seen = true;
    }
    m_open.push_back({});
    const std::size_t depth = m_open.size();
    if (depth == ROOT_DEPTH) {
        m_table = is_main_name(name, "sst");
        return;
    }
    if (!m_table) {
        return;
    }
    if (depth == ITEM_DEPTH) {
        m_in_item = is_main_name(name, "si");
        m_has_direct = false;
        m_in_direct_run = false;
        m_direct.clear();
        m_all.clear();
        return;
    }
    if (!m_in_item) {
        return;
    }
    m_usable = m_usable && depth <= DEEPEST_READ;
    m_open.back().is_text = is_main_name(name, "t");
    if (depth == DIRECT_DEPTH) {
        m_in_direct_run = is_main_name(name, "r");
        m_has_direct = m_has_direct || m_in_direct_run || m_open.back().is_text;
    }
}

void StringScanner::end()
{
    const std::size_t depth = m_open.size();
    m_open.pop_back();
    if (!m_table || !m_in_item) {
        return;
    }
    if (depth == DIRECT_DEPTH) {
        m_in_direct_run = false;
    } else if (depth == ITEM_DEPTH) {
        m_texts.append(m_has_direct ? m_direct : m_all);
        m_in_item = false;
    }
}

void StringScanner::text(const char* data, int size)
{
    // An element's own text is what comes before its first child.
    if (!m_in_item || m_open.empty() || !m_open.back().is_text || m_open.back().child_seen) {
        return;
    }
    const std::string_view piece(data, static_cast<std::size_t>(size));
    m_all.append(piece);
    if (m_open.size() == DIRECT_DEPTH || m_in_direct_run) {
        m_direct.append(piece);
    }
}

std::optional<base::Value> StringScanner::finish()
{
    if (!m_table || !m_usable) {
        return std::nullopt;
    }
    return std::move(m_texts);
}

} // namespace zedo::wps_spreadsheet_scoring
