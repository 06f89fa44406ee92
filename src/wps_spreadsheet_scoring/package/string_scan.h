#pragma once

// The texts of a shared-string table, read by the open-time pass, so that the model need not parse the table
// again to give cells their strings. Not part of the public API.

#include <optional>
#include <string>
#include <vector>

#include "base/value.h"

namespace zedo::wps_spreadsheet_scoring {

/// Follows the open-time pass over one part. When the root is a shared-string table (`sst`), it gathers the
/// plain text of every item exactly as the model reads it from a tree: the direct `t` texts and those inside
/// direct runs, or else every `t` text inside the item.
class StringScanner {
public:
    /// A start tag; `name` is "uri\x01local" or "local".
    void start(const char* name);
    void end();
    /// Character data of the innermost open element.
    void text(const char* data, int size);
    /// Whether `text` would keep anything now: only the texts inside a table's items are kept.
    bool wants_text() const { return m_in_item; }
    /// Whether the root seen so far is a shared-string table; below any other root the scanner keeps nothing
    /// and `finish` gives nothing, so the pass need not tell it more.
    bool reads_table() const { return m_table; }

    /// The texts in item order, or nothing when the part is no table or one that nests too deep for the pass
    /// (the model then reads it from a tree, which refuses what it must).
    std::optional<base::Value> finish();

private:
    struct Open {
        bool is_text = false;
        bool child_seen = false;
    };
    std::vector<Open> m_open;
    bool m_table = false;
    bool m_usable = true;
    bool m_in_item = false;
    bool m_has_direct = false;
    bool m_in_direct_run = false;
    std::string m_direct;
    std::string m_all;
    base::Value m_texts = base::Value::list();
};

} // namespace zedo::wps_spreadsheet_scoring
