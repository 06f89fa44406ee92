#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/record_text.h"
#include "base/value.h"
#include "subjects/ms_office/diff_score.h"

// The walks of the difference scoring over model trees, shared by its sources: what a leaf is and when two are
// the same, the ignored keys, a container's child under a path component, and the walk over two trees that finds
// the paths whose leaves differ.
namespace zedo::subjects::ms_diff::detail {

using base::Value;

inline bool is_leaf(const Value* value)
{
    return value != nullptr &&
           (value->is_null() || value->is_bool() || value->is_int() || value->is_float() || value->is_text());
}

inline bool is_container(const Value* value)
{
    return value != nullptr && (value->is_map() || value->is_sequence());
}

// Leaves compare as the original scripts' "==" does: numbers by value, texts exactly.
inline bool same_leaf(const Value* first, const Value* second)
{
    static const Value null;
    const Value& a = first != nullptr ? *first : null;
    const Value& b = second != nullptr ? *second : null;
    // Leaves of one kind, the common case, compare directly; mixed kinds take the scripts' full rule.
    if (a.kind() == b.kind()) {
        switch (a.kind()) {
        case base::Kind::Null:
            return true;
        case base::Kind::Bool:
            return a.as_bool() == b.as_bool();
        case base::Kind::Text:
            return a.as_text() == b.as_text();
        case base::Kind::Float:
            return a.as_float() == b.as_float();
        case base::Kind::Int:
            if (a.small_int() && b.small_int()) {
                return *a.small_int() == *b.small_int();
            }
            break;
        default:
            break;
        }
    }
    return base::loose_equal(a, b);
}

inline std::optional<std::size_t> index_of(std::string_view text)
{
    if (text.empty() || text.size() > 9 || (text.size() > 1 && text[0] == '0')) {
        return std::nullopt;
    }
    std::size_t index = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        index = index * 10 + static_cast<std::size_t>(c - '0');
    }
    return index;
}

// The ignored keys in a form that is cheap to test against the many cell references and field names that a
// walk meets: most keys are told apart by their length alone. A walk is made for each differing cell, so the
// matcher keeps the few keys a scorer ignores in place.
class IgnoredMatcher {
public:
    explicit IgnoredMatcher(const IgnoredKeys& keys) : m_keys(keys)
    {
        for (const std::string& key : keys) {
            if (m_count < m_names.size()) {
                m_names[m_count] = key;
            }
            ++m_count;
            m_lengths |= key.size() < 64 ? (std::uint64_t{1} << key.size()) : 0;
            m_long |= key.size() >= 64;
        }
    }

    bool contains(std::string_view key) const
    {
        if (key.size() < 64 && (m_lengths & (std::uint64_t{1} << key.size())) == 0) {
            return false;
        }
        if (key.size() >= 64 && !m_long) {
            return false;
        }
        if (m_count > m_names.size()) {
            return m_keys.contains(key);
        }
        return std::find(m_names.begin(), m_names.begin() + static_cast<std::ptrdiff_t>(m_count), key) !=
               m_names.begin() + static_cast<std::ptrdiff_t>(m_count);
    }

private:
    const IgnoredKeys& m_keys;
    std::array<std::string_view, 16> m_names;
    std::size_t m_count = 0;
    std::uint64_t m_lengths = 0;
    bool m_long = false;
};

// The child of a container under a path component, or null. `hint` is the position where the key is
// expected: models of the same producer keep their keys in the same order, which saves the lookup.
inline const Value* child_of(const Value* node, std::string_view key, const IgnoredMatcher& ignored,
                             std::size_t hint = 0, bool known_kept = false)
{
    if (node == nullptr) {
        return nullptr;
    }
    if (node->is_map()) {
        if (!known_kept && ignored.contains(key)) {
            return nullptr;
        }
        const auto& entries = node->as_map().entries();
        if (hint < entries.size() && entries[hint].key.is_text() && entries[hint].key.as_text() == key) {
            return &entries[hint].value;
        }
        if (const Value* found = node->as_map().find(key)) {
            return found;
        }
        // Keys that are not text (row numbers, style indexes) are matched by their printed form. Such maps hold
        // no text keys at all, so maps keyed by text (a sheet's cells) are never scanned.
        if (entries.empty() || entries.front().key.is_text()) {
            return nullptr;
        }
        for (const auto& entry : entries) {
            if (!entry.key.is_text() && base::text_of(&entry.key) == key) {
                return &entry.value;
            }
        }
        return nullptr;
    }
    if (node->is_sequence()) {
        const std::optional<std::size_t> index = index_of(key);
        return index && *index < node->items().size() ? &node->items()[*index] : nullptr;
    }
    return nullptr;
}

// What the walks over trees share: the children of a container as path components. Components point into the
// trees' own keys or into texts that the walk keeps for its life (list positions and keys that are not text).
class ChildSteps {
public:
    explicit ChildSteps(const IgnoredKeys& ignored) : m_ignored(ignored) {}

protected:
    // Calls `step` with the key and child of each entry of a container that the walk keeps, in order, until it
    // returns false, and `skipped` for each map entry under an ignored key. Returns false when `step` stopped.
    template <class Step, class Skipped>
    bool for_each_child(const Value& node, const Step& step, const Skipped& skipped)
    {
        if (node.is_map()) {
            for (const auto& entry : node.as_map()) {
                const std::string_view key =
                    entry.key.is_text() ? std::string_view(entry.key.as_text()) : keep(base::text_of(&entry.key));
                if (m_ignored.contains(key)) {
                    skipped();
                } else if (!step(key, entry.value)) {
                    return false;
                }
            }
            return true;
        }
        const Value::Items& items = node.items();
        for (std::size_t index = 0; index < items.size(); ++index) {
            if (!step(position_text(index), items[index])) {
                return false;
            }
        }
        return true;
    }

    std::string_view keep(std::string text)
    {
        m_texts.push_back(std::move(text));
        return m_texts.back();
    }

    // List positions as texts: the first ones made once for every walk (a walk is made for each differing
    // cell), the others kept by the walk.
    std::string_view position_text(std::size_t index)
    {
        static const std::vector<std::string> first = [] {
            std::vector<std::string> texts;
            for (std::size_t position = 0; position < 1024; ++position) {
                texts.push_back(std::to_string(position));
            }
            return texts;
        }();
        return index < first.size() ? std::string_view(first[index]) : keep(std::to_string(index));
    }

    IgnoredMatcher m_ignored;

private:
    std::list<std::string> m_texts; // a list, unlike a deque, takes no memory until it is used
};

// A walk over two trees at once.
class DifferenceWalk : private ChildSteps {
public:
    using Visit = std::function<bool(const Path&, const Value*)>;

    /// With `blank` (see GroupRules::blank_record), a record that only the second tree holds is compared with
    /// the fresh record of its place instead of with nothing.
    DifferenceWalk(const IgnoredKeys& ignored, bool null_is_absent, const Visit& visit, const Path& prefix = {},
                   const BlankRecord* blank = nullptr)
        : ChildSteps(ignored), m_null_is_absent(null_is_absent), m_visit(visit), m_path(prefix),
          m_blank(blank != nullptr && *blank ? blank : nullptr)
    {
    }

    bool walk(const Value* before, const Value* after)
    {
        // A cell or row that one workbook lacks is walked on its own side alone.
        if (before == nullptr) {
            return walk_alone(after, true);
        }
        if (after == nullptr) {
            return walk_alone(before, false);
        }
        if (!m_path.empty() && !compare_leaves(before, after)) {
            return false;
        }
        const Value* before_node = is_container(before) ? before : nullptr;
        const Value* after_node = is_container(after) ? after : nullptr;
        // Models share one payload among the many cells of a style (and other repeated records): a pair of
        // payloads that was walked once without a difference is never walked again.
        const std::optional<PayloadPair> pair = payload_pair(before_node, after_node);
        if (pair && m_same_pairs.contains(*pair)) {
            return true;
        }
        const std::size_t visits = m_visits;
        // Every key of the first tree, then the keys of the second that the first lacks.
        const bool more = walk_children(before_node, after_node, false) && walk_children(after_node, before_node, true);
        if (pair && more && m_visits == visits) {
            m_same_pairs.insert(*pair);
        }
        return more;
    }

private:
    // The walk of a node that the other tree lacks: each of its leaves differs from the missing one unless it is
    // null and a null leaf counts as missing. `after_side` tells which tree holds it.
    bool walk_alone(const Value* node, bool after_side)
    {
        if (node == nullptr) {
            return true;
        }
        if (is_leaf(node)) {
            if (m_path.empty() || (node->is_null() && m_null_is_absent)) {
                return true;
            }
            ++m_visits;
            return m_visit(m_path, after_side ? node : nullptr);
        }
        if (!is_container(node)) {
            return true;
        }
        if (after_side && m_blank != nullptr && !m_path.empty() && node->is_map()) {
            if (std::optional<Value> blank = (*m_blank)(m_path); blank && blank->is_map()) {
                // Kept for the walk's life: the walk remembers pairs of payloads by their addresses.
                m_blanks.push_back(std::move(*blank));
                return walk(&m_blanks.back(), node);
            }
        }
        return for_each_child(
            *node,
            [&](std::string_view key, const Value& child) {
                m_path.push_back(key);
                const bool more = walk_alone(&child, after_side);
                m_path.pop_back();
                return more;
            },
            [] {});
    }

    bool compare_leaves(const Value* before, const Value* after)
    {
        const Value* first = is_leaf(before) ? before : nullptr;
        const Value* second = is_leaf(after) ? after : nullptr;
        if (first == nullptr && second == nullptr) {
            return true;
        }
        const bool differ =
            !same_leaf(first, second) || (!m_null_is_absent && (first == nullptr) != (second == nullptr));
        if (!differ) {
            return true;
        }
        ++m_visits;
        return m_visit(m_path, second);
    }

    // The payloads of two containers of one kind, which identify what they hold for the life of the walk.
    using PayloadPair = std::pair<const void*, const void*>;
    struct PayloadPairHash {
        std::size_t operator()(const PayloadPair& pair) const
        {
            const std::hash<const void*> hash;
            return hash(pair.first) * 31 + hash(pair.second);
        }
    };

    static std::optional<PayloadPair> payload_pair(const Value* before, const Value* after)
    {
        if (before == nullptr || after == nullptr) {
            return std::nullopt;
        }
        if (before->is_map() && after->is_map()) {
            return PayloadPair(&before->as_map(), &after->as_map());
        }
        if (before->is_sequence() && after->is_sequence()) {
            return PayloadPair(&before->items(), &after->items());
        }
        return std::nullopt;
    }

    // Walks the children of `node`, each against the other tree's child under the same component. With
    // `only_missing` the children that `other` has are skipped: they were walked from the other side.
    bool walk_children(const Value* node, const Value* other, bool only_missing)
    {
        if (node == nullptr) {
            return true;
        }
        std::size_t position = 0;
        // The walk passes only keys it keeps (a map's ignored keys are skipped before the step).
        return for_each_child(
            *node,
            [&](std::string_view key, const Value& child) {
                const Value* counterpart = child_of(other, key, m_ignored, position++, true);
                if (only_missing && counterpart != nullptr) {
                    return true;
                }
                m_path.push_back(key);
                const bool more = only_missing ? walk(counterpart, &child) : walk(&child, counterpart);
                m_path.pop_back();
                return more;
            },
            [&] { ++position; });
    }

    bool m_null_is_absent;
    const Visit& m_visit;
    Path m_path;
    const BlankRecord* m_blank;
    std::deque<Value> m_blanks;
    std::size_t m_visits = 0;
    std::unordered_set<PayloadPair, PayloadPairHash> m_same_pairs;
};

inline const IgnoredKeys& no_keys()
{
    static const IgnoredKeys none;
    return none;
}

} // namespace zedo::subjects::ms_diff::detail
