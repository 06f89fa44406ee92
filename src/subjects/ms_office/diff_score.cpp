#include "subjects/ms_office/diff_score.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <iterator>
#include <list>
#include <map>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "base/errors.h"
#include "base/record_text.h"
#include "base/text.h"
#include "base/worker_pool.h"

namespace zedo::subjects::ms_diff {

using base::Value;
using base::ValueError;

namespace {

bool is_leaf(const Value* value)
{
    return value != nullptr &&
           (value->is_null() || value->is_bool() || value->is_int() || value->is_float() || value->is_text());
}

bool is_container(const Value* value)
{
    return value != nullptr && (value->is_map() || value->is_sequence());
}

// Leaves compare as the original scripts' "==" does: numbers by value, texts exactly.
bool same_leaf(const Value* first, const Value* second)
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

std::optional<std::size_t> index_of(std::string_view text)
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
const Value* child_of(const Value* node, std::string_view key, const IgnoredMatcher& ignored, std::size_t hint = 0,
                      bool known_kept = false)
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

    DifferenceWalk(const IgnoredKeys& ignored, bool null_is_absent, const Visit& visit, const Path& prefix = {})
        : ChildSteps(ignored), m_null_is_absent(null_is_absent), m_visit(visit), m_path(prefix)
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
    std::size_t m_visits = 0;
    std::unordered_set<PayloadPair, PayloadPairHash> m_same_pairs;
};

template <class Components>
const Value* leaf_in(const Value& tree, const Components& path, const IgnoredMatcher& ignored, std::size_t first = 0)
{
    const Value* node = &tree;
    for (std::size_t index = first; index < path.size(); ++index) {
        node = child_of(node, path[index], ignored);
        if (node == nullptr) {
            return nullptr;
        }
    }
    return is_leaf(node) ? node : nullptr;
}

// Finds the leaves of many paths in one tree, keeping the nodes along the last path: a step's changes come in
// walk order, so a path shares all but its last few components with the one before.
class PathCursor {
public:
    PathCursor(const Value& tree, const IgnoredMatcher& ignored) : m_ignored(ignored), m_nodes{&tree} {}

    /// The leaf at `path`, or null. The path's texts must outlive the next call.
    const Value* leaf(const Path& path)
    {
        std::size_t common = 0;
        while (common < m_components.size() && common < path.size() && m_components[common] == path[common]) {
            ++common;
        }
        m_components.resize(common);
        m_nodes.resize(common + 1);
        for (std::size_t index = common; index < path.size(); ++index) {
            m_nodes.push_back(child_of(m_nodes.back(), path[index], m_ignored));
            m_components.emplace_back(path[index]);
        }
        return is_leaf(m_nodes.back()) ? m_nodes.back() : nullptr;
    }

private:
    const IgnoredMatcher& m_ignored;
    std::vector<std::string_view> m_components;
    std::vector<const Value*> m_nodes; ///< the root, then the node under each component (null once missing)
};

const IgnoredKeys& no_keys()
{
    static const IgnoredKeys none;
    return none;
}

// The node of a tree at a path, or null.
const Value* node_at(const Value& tree, const Path& path, const IgnoredMatcher& ignored)
{
    const Value* node = &tree;
    for (std::size_t index = 0; index < path.size() && node != nullptr; ++index) {
        node = child_of(node, path[index], ignored);
    }
    return node;
}

// The address of a container's payload, which tells what the container holds while it lives; null for
// anything else.
const void* payload_of(const Value* value)
{
    if (value == nullptr) {
        return nullptr;
    }
    if (value->is_map()) {
        return &value->as_map();
    }
    return value->is_sequence() ? static_cast<const void*>(&value->items()) : nullptr;
}

// Counts the changed leaves of an item (a cell or row kept outside a model's tree) by category: the leaves
// whose values differ between its records in the reference material and answer, a missing leaf counting as
// null, exactly as DifferenceWalk finds them; given a candidate's record, also how many of them the candidate
// holds as the answer does. No path is kept: a leaf's category comes from the marks of its components, kept
// along the walk. The cells of one format share their format's records, so a subtree walked once against the
// same others is counted from then on without a walk.
class ItemWalk : private ChildSteps {
public:
    struct Tally {
        std::uint32_t changed = 0;
        std::uint32_t absent_same = 0; ///< answer's leaf the same as none
        std::uint32_t self_same = 0;   ///< answer's leaf the same as itself
        std::uint32_t matched = 0;     ///< the candidate's leaf the same as the answer's
    };
    using CategoryId = std::function<std::uint8_t(const std::string& category)>;
    /// Whether a changed leaf directly under the item counts as held though the candidate's leaf differs.
    using Otherwise = std::function<bool(const Path& path)>;

    /// With `candidate_keys`, a walk that checks candidates' records, whose keys are ignored as those say.
    ItemWalk(const GroupRules& rules, const IgnoredKeys& ignored, CategoryId category_id,
             const IgnoredKeys* candidate_keys = nullptr)
        : ChildSteps(ignored), m_rules(rules), m_category_id(std::move(category_id)),
          m_marked(rules.component_marks && rules.categorise_marks)
    {
        if (candidate_keys != nullptr) {
            m_candidate_ignored.emplace(*candidate_keys);
        }
    }

    /// Adds the changed leaves of the item at `path` to `tallies` (by category id). A checking walk takes the
    /// candidate's record (null for none) and the rule of leaves held otherwise (null for none).
    void walk_item(const Path& path, const Value* before, const Value* after, const Value* candidate,
                   const Otherwise* otherwise, std::vector<Tally>& tallies)
    {
        m_path = path;
        m_item_depth = path.size();
        m_tallies = &tallies;
        m_otherwise = otherwise;
        m_marks.clear();
        if (m_marked) {
            std::uint64_t marks = 0;
            for (std::size_t position = 0; position < path.size(); ++position) {
                marks |= component_marks(path[position], position);
                m_marks.push_back(marks);
            }
        }
        walk(before, after, m_candidate_ignored ? candidate : nullptr);
    }

private:
    void walk(const Value* before, const Value* after, const Value* candidate)
    {
        if (before == nullptr) {
            walk_alone(after, true, candidate);
            return;
        }
        if (after == nullptr) {
            walk_alone(before, false, candidate);
            return;
        }
        const Value* first = is_leaf(before) ? before : nullptr;
        const Value* second = is_leaf(after) ? after : nullptr;
        if ((first != nullptr || second != nullptr) && !same_leaf(first, second)) {
            changed(second, candidate);
        }
        const Value* first_node = is_container(before) ? before : nullptr;
        const Value* second_node = is_container(after) ? after : nullptr;
        if (first_node == nullptr && second_node == nullptr) {
            return;
        }
        remembered(first_node, second_node, candidate, [&] {
            walk_children(first_node, second_node, candidate, false);
            walk_children(second_node, first_node, candidate, true);
        });
    }

    // A node that the other record lacks: each of its leaves but the null ones differs from the missing one.
    void walk_alone(const Value* node, bool after_side, const Value* candidate)
    {
        if (node == nullptr) {
            return;
        }
        if (is_leaf(node)) {
            if (!node->is_null()) {
                changed(after_side ? node : nullptr, candidate);
            }
            return;
        }
        if (!is_container(node)) {
            return;
        }
        remembered(after_side ? nullptr : node, after_side ? node : nullptr, candidate, [&] {
            std::size_t position = 0;
            for_each_child(
                *node,
                [&](std::string_view key, const Value& child) {
                    walk_alone(&child, after_side, enter(key, candidate, position++));
                    leave();
                    return true;
                },
                [&] { ++position; });
        });
    }

    // The children of `node` against `other`'s under the same components; with `only_missing` only those that
    // `other` lacks.
    void walk_children(const Value* node, const Value* other, const Value* candidate, bool only_missing)
    {
        if (node == nullptr) {
            return;
        }
        std::size_t position = 0;
        for_each_child(
            *node,
            [&](std::string_view key, const Value& child) {
                const std::size_t at = position++;
                const Value* counterpart = child_of(other, key, m_ignored, at, true);
                if (only_missing && counterpart != nullptr) {
                    return true;
                }
                const Value* held = enter(key, candidate, at);
                if (only_missing) {
                    walk(counterpart, &child, held);
                } else {
                    walk(&child, counterpart, held);
                }
                leave();
                return true;
            },
            [&] { ++position; });
    }

    // Steps down to a child: its component and marks, and the candidate's child there.
    const Value* enter(std::string_view key, const Value* candidate, std::size_t position)
    {
        ++m_nodes;
        m_path.push_back(key);
        if (m_marked) {
            m_marks.push_back(m_marks.back() | component_marks(key, m_path.size() - 1));
        }
        return m_candidate_ignored ? child_of(candidate, key, *m_candidate_ignored, position) : nullptr;
    }

    void leave()
    {
        m_path.pop_back();
        if (m_marked) {
            m_marks.pop_back();
        }
    }

    void changed(const Value* expected, const Value* candidate)
    {
        Tally& tally = tally_of(category());
        ++tally.changed;
        if (!m_candidate_ignored) {
            tally.absent_same += same_leaf(nullptr, expected) ? 1 : 0;
            tally.self_same += same_leaf(expected, expected) ? 1 : 0;
            return;
        }
        bool held = same_leaf(is_leaf(candidate) ? candidate : nullptr, expected);
        if (!held && m_otherwise != nullptr && m_path.size() == m_item_depth + 1) {
            held = (*m_otherwise)(m_path);
        }
        tally.matched += held ? 1 : 0;
    }

    Tally& tally_of(std::uint8_t id)
    {
        if (id >= m_tallies->size()) {
            m_tallies->resize(std::size_t{id} + 1);
        }
        return (*m_tallies)[id];
    }

    std::uint8_t category()
    {
        if (!m_marked) {
            return m_category_id(m_rules.categorise(m_path));
        }
        const std::uint64_t marks = m_marks.back();
        for (const auto& [known, id] : m_mark_ids) {
            if (known == marks) {
                return id;
            }
        }
        const std::uint8_t id = m_category_id(m_rules.categorise_marks(marks));
        m_mark_ids.emplace_back(marks, id);
        return id;
    }

    // The marks of a component, kept by the address of its text: most keys of the records are texts that live
    // for the whole run. A kept entry counts only while its text is still the same.
    std::uint64_t component_marks(std::string_view component, std::size_t position)
    {
        if (position == 0) {
            return m_rules.component_marks(component, position);
        }
        const std::size_t slot =
            (std::hash<const void*>()(component.data()) ^ component.size()) & (m_known_marks.size() - 1);
        KnownMarks& known = m_known_marks[slot];
        if (known.data != component.data() || known.text != component) {
            known.data = component.data();
            known.text.assign(component);
            known.marks = m_rules.component_marks(component, position);
        }
        return known.marks;
    }

    // Walks the children of a node with `walk`, or adds what an earlier walk of the same payloads under the
    // same marks found. Only below an item's own fields, where the rule of leaves held otherwise never applies,
    // and only with marks, which decide the categories there.
    template <class Walk>
    void remembered(const Value* before, const Value* after, const Value* candidate, const Walk& walk)
    {
        if (!m_marked || m_path.size() <= m_item_depth) {
            walk();
            return;
        }
        const Key key{payload_of(before), payload_of(after), payload_of(candidate), m_marks.back()};
        if (const auto found = m_memo.find(key); found != m_memo.end()) {
            for (const auto& [id, tally] : found->second.tallies) {
                Tally& into = tally_of(id);
                into.changed += tally.changed;
                into.absent_same += tally.absent_same;
                into.self_same += tally.self_same;
                into.matched += tally.matched;
            }
            return;
        }
        const std::vector<Tally> start = *m_tallies;
        const std::size_t nodes = m_nodes;
        walk();
        if (m_nodes - nodes < MIN_REMEMBERED_NODES || m_memo.size() >= MAX_REMEMBERED) {
            return;
        }
        // The entry holds the payloads, so that no other container takes their addresses while it is kept.
        Memo memo;
        const Value* nodes_of[] = {before, after, candidate};
        const void* payloads[] = {key.before, key.after, key.candidate};
        for (std::size_t index = 0; index < 3; ++index) {
            if (payloads[index] != nullptr) {
                memo.held[index] = *nodes_of[index];
                if (payload_of(&memo.held[index]) != payloads[index]) {
                    return;
                }
            }
        }
        for (std::size_t id = 0; id < m_tallies->size(); ++id) {
            const Tally before_walk = id < start.size() ? start[id] : Tally();
            const Tally& now = (*m_tallies)[id];
            const Tally added{now.changed - before_walk.changed, now.absent_same - before_walk.absent_same,
                              now.self_same - before_walk.self_same, now.matched - before_walk.matched};
            if (added.changed != 0) {
                memo.tallies.emplace_back(static_cast<std::uint8_t>(id), added);
            }
        }
        m_memo.emplace(key, std::move(memo));
    }

    struct Key {
        const void* before;
        const void* after;
        const void* candidate;
        std::uint64_t marks;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const
        {
            const std::hash<const void*> hash;
            return ((hash(key.before) * 31 + hash(key.after)) * 31 + hash(key.candidate)) * 31 +
                   std::hash<std::uint64_t>()(key.marks);
        }
    };
    struct Memo {
        std::vector<std::pair<std::uint8_t, Tally>> tallies;
        std::array<Value, 3> held;
    };
    struct KnownMarks {
        const char* data = nullptr;
        std::string text;
        std::uint64_t marks = 0;
    };
    // Subtrees smaller than this are walked again: remembering them costs as much.
    static constexpr std::size_t MIN_REMEMBERED_NODES = 8;
    static constexpr std::size_t MAX_REMEMBERED = 4096;

    const GroupRules& m_rules;
    CategoryId m_category_id;
    bool m_marked;
    std::optional<IgnoredMatcher> m_candidate_ignored;
    Path m_path;
    std::vector<std::uint64_t> m_marks;
    std::size_t m_item_depth = 0;
    std::vector<Tally>* m_tallies = nullptr;
    const Otherwise* m_otherwise = nullptr;
    std::size_t m_nodes = 0;
    std::vector<std::pair<std::uint64_t, std::uint8_t>> m_mark_ids;
    std::array<KnownMarks, 512> m_known_marks;
    std::unordered_map<Key, Memo, KeyHash> m_memo;
};

std::string rule_id_of(const Value& rule)
{
    const Value* id = rule.is_map() ? rule.get("id") : nullptr;
    return id != nullptr ? base::text_of(id) : std::string();
}

} // namespace

LowerPath lower_path(const Path& path)
{
    LowerPath lower;
    lower.spans.reserve(path.size());
    for (std::size_t index = 0; index < path.size(); ++index) {
        const std::string_view component = path[index];
        if (index > 0) {
            lower.joined += '/';
        }
        const std::size_t start = lower.joined.size();
        const bool ascii = std::all_of(component.begin(), component.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (ascii) {
            for (const char c : component) {
                lower.joined += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            }
        } else {
            lower.joined += base::to_lower(component);
        }
        lower.spans.emplace_back(start, lower.joined.size() - start);
    }
    return lower;
}

std::string lower_joined(const Path& path, std::vector<std::string>* components)
{
    LowerPath lower = lower_path(path);
    if (components != nullptr) {
        for (std::size_t index = 0; index < lower.spans.size(); ++index) {
            components->emplace_back(lower.component(index));
        }
    }
    return std::move(lower.joined);
}

FlatModel flat_view(Value tree, const IgnoredKeys& ignored)
{
    return FlatModel{std::move(tree), &ignored, nullptr};
}

void for_each_difference(const FlatModel& before, const FlatModel& after, bool null_is_absent,
                         const std::function<bool(const Path&, const Value*)>& visit)
{
    const IgnoredKeys* keys = before.ignored != nullptr ? before.ignored : after.ignored;
    const IgnoredKeys& ignored = keys != nullptr ? *keys : no_keys();
    if (before.outside == nullptr && after.outside == nullptr) {
        DifferenceWalk(ignored, null_is_absent, visit).walk(&before.tree, &after.tree);
        return;
    }
    if (before.outside != nullptr && after.outside != nullptr && before.outside->comparable(*after.outside)) {
        bool more = true;
        const DifferenceVisit tree_visit = [&](const Path& path, const Value* leaf) {
            return more = visit(path, leaf);
        };
        DifferenceWalk(ignored, null_is_absent, tree_visit).walk(&before.tree, &after.tree);
        const std::size_t parts = more ? before.outside->part_count(*after.outside) : 0;
        for (std::size_t part = 0; part < parts; ++part) {
            if (!before.outside->for_each_difference_in(part, *after.outside, ignored, null_is_absent, visit)) {
                return;
            }
        }
        return;
    }
    // Models kept in different ways compare as whole trees.
    const Value first = before.outside != nullptr ? before.outside->whole(before.tree) : before.tree;
    const Value second = after.outside != nullptr ? after.outside->whole(after.tree) : after.tree;
    DifferenceWalk(ignored, null_is_absent, visit).walk(&first, &second);
}

bool OutsideParts::for_each_difference_in(std::size_t part, const OutsideParts& other, const IgnoredKeys& ignored,
                                          bool null_is_absent, const DifferenceVisit& visit) const
{
    return for_each_item_in(part, other, ignored, [&](const Path& path, const Value* first, const Value* second) {
        return for_each_difference_at(path, first, second, ignored, null_is_absent, visit);
    });
}

bool for_each_difference_at(const Path& prefix, const Value* before, const Value* after, const IgnoredKeys& ignored,
                            bool null_is_absent, const DifferenceVisit& visit)
{
    return DifferenceWalk(ignored, null_is_absent, visit, prefix).walk(before, after);
}

LeafFinder leaf_finder(const IgnoredKeys& ignored)
{
    return [&ignored](const Value& node, const Path& path, std::size_t first) {
        return leaf_in(node, path, IgnoredMatcher(ignored), first);
    };
}

bool same_leaves(const Value* first, const Value* second)
{
    return same_leaf(first, second);
}

std::optional<Value> leaf_at(const FlatModel& model, const Path& path)
{
    const IgnoredKeys& ignored = model.ignored != nullptr ? *model.ignored : no_keys();
    if (model.outside != nullptr && model.outside->holds(path)) {
        return model.outside->leaves({path}, ignored).front();
    }
    const Value* leaf = leaf_in(model.tree, path, IgnoredMatcher(ignored));
    return leaf != nullptr ? std::optional<Value>(*leaf) : std::nullopt;
}

bool same_model(const FlatModel& first, const FlatModel& second)
{
    bool same = true;
    for_each_difference(first, second, false, [&](const Path&, const Value*) { return same = false; });
    return same;
}

std::size_t non_null_leaves(const FlatModel& model)
{
    std::size_t count = 0;
    const FlatModel empty{Value(), model.ignored, nullptr};
    for_each_difference(empty, model, true, [&](const Path&, const Value*) {
        ++count;
        return true;
    });
    return count;
}

std::pair<const StepChanges::Segment*, std::size_t> StepChanges::locate(std::size_t index) const
{
    const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), index);
    const auto segment = static_cast<std::size_t>(after - m_starts.begin()) - 1;
    return {&m_segments[segment], index - m_starts[segment]};
}

void StepChanges::path(std::size_t index, Path& path) const
{
    const auto [segment, place] = locate(index);
    const Node* node = &segment->nodes[segment->leaves[place]];
    path.resize(node->depth + 1);
    while (true) {
        path[node->depth] = node->text;
        if (node->parent == NO_PARENT) {
            return;
        }
        node = &segment->nodes[node->parent];
    }
}

const Value& StepChanges::expected(std::size_t index) const
{
    const auto [segment, place] = locate(index);
    return segment->expected[place];
}

std::size_t StepChanges::category_id(std::size_t index) const
{
    const auto [segment, place] = locate(index);
    return segment->category_of[place];
}

std::string_view StepChanges::Builder::keep(std::string_view text)
{
    if (text.size() > m_left) {
        constexpr std::size_t BLOCK = 64 * 1024;
        m_left = std::max(BLOCK, text.size());
        m_current.blocks.push_back(std::make_unique<char[]>(m_left));
        m_next = m_current.blocks.back().get();
    }
    std::copy(text.begin(), text.end(), m_next);
    const std::string_view kept(m_next, text.size());
    m_next += text.size();
    m_left -= text.size();
    return kept;
}

void StepChanges::Builder::add(const Path& path, const Value* expected)
{
    if (path.empty()) {
        throw std::logic_error("a changed leaf needs a path");
    }
    std::vector<Node>& nodes = m_current.nodes;
    std::size_t common = 0;
    while (common < m_stack.size() && common < path.size() && nodes[m_stack[common]].text == path[common]) {
        ++common;
    }
    m_stack.resize(common);
    const bool marked = m_rules.component_marks && m_rules.categorise_marks;
    for (std::size_t depth = common; depth < path.size(); ++depth) {
        const std::uint32_t parent = depth == 0 ? NO_PARENT : m_stack[depth - 1];
        std::string_view text;
        std::uint64_t marks = 0;
        if (marked) {
            std::tie(text, marks) = known_component(path[depth], depth);
            marks |= depth == 0 ? 0 : nodes[parent].marks;
        } else {
            text = keep(path[depth]);
        }
        nodes.push_back({parent, static_cast<std::uint32_t>(depth), text, marks});
        m_stack.push_back(static_cast<std::uint32_t>(nodes.size() - 1));
    }
    const std::uint32_t leaf = m_stack[path.size() - 1];
    m_current.leaves.push_back(leaf);
    m_current.expected.push_back(expected != nullptr ? *expected : Value());
    if (!marked) {
        m_current.category_of.push_back(category_id(m_rules.categorise(path)));
        return;
    }
    // A step's paths carry few distinct marks: each one's category is looked up once.
    const std::uint64_t marks = nodes[leaf].marks;
    const auto known = std::find_if(m_mark_categories.begin(), m_mark_categories.end(),
                                    [marks](const auto& entry) { return entry.first == marks; });
    if (known != m_mark_categories.end()) {
        m_current.category_of.push_back(known->second);
        return;
    }
    const std::uint8_t id = category_id(m_rules.categorise_marks(marks));
    m_mark_categories.emplace_back(marks, id);
    m_current.category_of.push_back(id);
}

std::pair<std::string_view, std::uint64_t> StepChanges::Builder::known_component(std::string_view component,
                                                                                 std::size_t position)
{
    // The marks of a first component depend on its place; the others are kept with their texts, up to a bound:
    // a step's paths repeat a few hundred field names, which are then kept once.
    if (position == 0) {
        const std::string_view kept = keep(component);
        return {kept, m_rules.component_marks(kept, position)};
    }
    if (const auto found = m_component_marks.find(component); found != m_component_marks.end()) {
        return {found->first, found->second};
    }
    const std::string_view kept = keep(component);
    const std::uint64_t marks = m_rules.component_marks(kept, position);
    if (m_component_marks.size() < 4096) {
        m_component_marks.emplace(kept, marks);
    }
    return {kept, marks};
}

std::uint8_t StepChanges::Builder::category_id(const std::string& category)
{
    std::vector<std::string>& categories = m_changes.m_categories;
    const auto found = std::find(categories.begin(), categories.end(), category);
    if (found != categories.end()) {
        return static_cast<std::uint8_t>(found - categories.begin());
    }
    if (categories.size() > 0xff) {
        throw std::logic_error("a step's changes fall into more than 256 categories");
    }
    categories.push_back(category);
    return static_cast<std::uint8_t>(categories.size() - 1);
}

void StepChanges::Builder::close_segment()
{
    if (!m_current.leaves.empty()) {
        m_changes.m_starts.push_back(m_changes.m_size);
        m_changes.m_size += m_current.leaves.size();
        m_changes.m_segments.push_back(std::move(m_current));
    }
    m_current = Segment();
    m_stack.clear();
    m_next = nullptr;
    m_left = 0;
}

void StepChanges::Builder::append(Builder&& other)
{
    close_segment();
    other.close_segment();
    // The segments move as they are (their texts stay where they are); only their category ids are renumbered.
    std::vector<std::uint8_t> ids;
    for (const std::string& category : other.m_changes.m_categories) {
        ids.push_back(category_id(category));
    }
    for (Segment& segment : other.m_changes.m_segments) {
        for (std::uint8_t& id : segment.category_of) {
            id = ids[id];
        }
        m_changes.m_starts.push_back(m_changes.m_size);
        m_changes.m_size += segment.leaves.size();
        m_changes.m_segments.push_back(std::move(segment));
    }
    const std::size_t offset = m_changes.m_tallies.size();
    for (StepChanges::ItemTally tally : other.m_changes.m_tallies) {
        tally.category = ids[tally.category];
        m_changes.m_tallies.push_back(tally);
    }
    for (StepChanges::Item& item : other.m_changes.m_items) {
        item.first_tally += offset;
        item.end_tally += offset;
        m_changes.m_items.push_back(std::move(item));
    }
    m_changes.m_item_leaves += other.m_changes.m_item_leaves;
    if (other.m_changes.m_item_keys != nullptr) {
        m_changes.m_item_keys = other.m_changes.m_item_keys;
    }
    other.m_changes = StepChanges();
}

void StepChanges::Builder::add_item(const Path& path, const Value* before, const Value* after,
                                    const std::vector<ItemTally>& tallies, const IgnoredKeys& keys)
{
    std::size_t changed = 0;
    for (const ItemTally& tally : tallies) {
        changed += tally.changed;
    }
    if (changed == 0) {
        return;
    }
    Item item;
    item.path.assign(path.begin(), path.end());
    if (before != nullptr) {
        item.before = *before;
    }
    if (after != nullptr) {
        item.after = *after;
    }
    item.first_tally = m_changes.m_tallies.size();
    for (const ItemTally& tally : tallies) {
        if (tally.changed != 0) {
            m_changes.m_tallies.push_back(tally);
        }
    }
    item.end_tally = m_changes.m_tallies.size();
    m_changes.m_items.push_back(std::move(item));
    m_changes.m_item_leaves += changed;
    m_changes.m_item_keys = &keys;
}

StepChanges StepChanges::Builder::finish(FlatModelPtr answer) &&
{
    close_segment();
    m_changes.answer = std::move(answer);
    return std::move(m_changes);
}

StepChanges step_changes(const FlatModel& material, const FlatModelPtr& answer, const GroupRules& rules,
                         const std::string& step)
{
    const OutsideParts* before = material.outside.get();
    const OutsideParts* after = answer->outside.get();
    // A step is compared item by item: references past the bound are refused before any item is compared.
    const std::size_t items =
        (before != nullptr ? before->item_count() : 0) + (after != nullptr ? after->item_count() : 0);
    if (items > MAX_STEP_ITEMS) {
        throw StepLimitError(step + " 超出评分处理上限：参考素材和参考答案共有 " + std::to_string(items) +
                             " 个单元格和行，最多比较 " + std::to_string(MAX_STEP_ITEMS) + " 个");
    }
    // The changes are counted over all parts together; past the bound every part stops.
    std::atomic<std::size_t> counted{0};
    std::atomic<bool> over{false};
    const auto collect = [&counted, &over](StepChanges::Builder& builder) {
        return [&counted, &over, &builder](const Path& path, const Value* expected) {
            if (counted.fetch_add(1, std::memory_order_relaxed) >= MAX_STEP_CHANGES) {
                over.store(true, std::memory_order_relaxed);
                return false;
            }
            builder.add(path, expected);
            return true;
        };
    };
    const auto refuse_when_over = [&] {
        if (over.load()) {
            throw StepLimitError(step + " 超出评分处理上限：参考素材和参考答案之间超过 " +
                                 std::to_string(MAX_STEP_CHANGES) + " 个值不同");
        }
    };
    StepChanges::Builder found(rules);
    if (before == nullptr || after == nullptr || !before->comparable(*after)) {
        for_each_difference(material, *answer, true, collect(found));
        refuse_when_over();
        return std::move(found).finish(answer);
    }
    // Models with outside parts compare each part on the worker pool (the first on this thread, after the
    // trees), and the changes are put together in the order of a comparison one part after the other.
    const IgnoredKeys* keys = material.ignored != nullptr ? material.ignored : answer->ignored;
    const IgnoredKeys& ignored = keys != nullptr ? *keys : no_keys();
    const std::size_t parts = before->part_count(*after);
    std::deque<StepChanges::Builder> part_changes;
    for (std::size_t part = 0; part < parts; ++part) {
        part_changes.emplace_back(rules);
    }
    // The items of a part are counted by category, each with its records.
    const auto collect_items = [&](std::size_t part) {
        StepChanges::Builder& builder = part_changes[part];
        ItemWalk walk(rules, ignored,
                      [&builder](const std::string& category) { return builder.category_id(category); });
        std::vector<ItemWalk::Tally> tallies;
        std::vector<StepChanges::ItemTally> item_tallies;
        return before->for_each_item_in(
            part, *after, ignored, [&](const Path& path, const Value* first, const Value* second) {
                if (over.load(std::memory_order_relaxed)) {
                    return false;
                }
                tallies.assign(tallies.size(), ItemWalk::Tally());
                walk.walk_item(path, first, second, nullptr, nullptr, tallies);
                item_tallies.clear();
                std::size_t changed = 0;
                for (std::size_t id = 0; id < tallies.size(); ++id) {
                    const ItemWalk::Tally& tally = tallies[id];
                    changed += tally.changed;
                    item_tallies.push_back(
                        {static_cast<std::uint8_t>(id), tally.changed, tally.absent_same, tally.self_same});
                }
                if (changed == 0) {
                    return true;
                }
                if (counted.fetch_add(changed, std::memory_order_relaxed) + changed > MAX_STEP_CHANGES) {
                    over.store(true, std::memory_order_relaxed);
                    return false;
                }
                builder.add_item(path, first, second, item_tallies, ignored);
                return true;
            });
    };
    std::vector<base::PoolTask<bool>> tasks;
    for (std::size_t part = 1; part < parts; ++part) {
        tasks.push_back(base::submit_task([&, part] { return collect_items(part); }));
    }
    DifferenceWalk(ignored, true, collect(found)).walk(&material.tree, &answer->tree);
    if (parts > 0 && !over.load()) {
        collect_items(0);
    }
    for (base::PoolTask<bool>& task : tasks) {
        task.get();
    }
    refuse_when_over();
    for (StepChanges::Builder& changes : part_changes) {
        found.append(std::move(changes));
    }
    return std::move(found).finish(answer);
}

void release_caches(ModelCache& models, ChangesCache& changes) noexcept
{
    // A step's changes are as many as its model's leaves, and take as long to free: each goes to a thread too.
    std::vector<std::shared_ptr<const void>> held;
    for (auto& [files, found] : changes) {
        if (found) {
            held.push_back(found->answer);
            held.push_back(std::move(found));
        }
    }
    changes.clear();
    for (auto& [path, model] : models) {
        held.push_back(std::move(model));
    }
    models.clear();
    // On the worker pool, whose threads keep their allocator state: a thread started for each would make and
    // free its own.
    std::vector<base::PoolTask<bool>> tasks;
    for (std::shared_ptr<const void>& item : held) {
        auto release = [item = std::move(item)]() mutable {
            item.reset();
            return true;
        };
        try {
            tasks.push_back(base::submit_task(std::move(release)));
        } catch (...) {
            // No task could be queued: the item is freed here, with the task that was not made.
        }
    }
    for (base::PoolTask<bool>& task : tasks) {
        try {
            task.get();
        } catch (...) {
            // Freeing raises nothing; a task that could not run has freed its item with it.
        }
    }
}

namespace {

// Adds the changed leaves under the changed items of a step to their groups, and those the candidate holds as
// the answer does: all of an item the candidate holds as the answer does, those that are the same as none of
// an item it lacks, and the others found by walking the item's records with the candidate's.
void add_item_matches(const StepChanges& changes, const FlatModel& candidate, const GroupRules& rules,
                      std::vector<DiffGroup>& groups)
{
    const std::vector<StepChanges::Item>& items = changes.items();
    if (items.empty()) {
        return;
    }
    const std::vector<StepChanges::ItemTally>& tallies = changes.tallies();
    std::vector<Path> paths;
    paths.reserve(items.size());
    for (const StepChanges::Item& item : items) {
        paths.emplace_back(item.path.begin(), item.path.end());
        for (std::size_t index = item.first_tally; index < item.end_tally; ++index) {
            groups[tallies[index].category].expected += tallies[index].changed;
        }
    }
    const IgnoredKeys& keys = candidate.ignored != nullptr ? *candidate.ignored : no_keys();
    const IgnoredMatcher ignored(keys);
    std::vector<HeldItem> held;
    if (candidate.outside != nullptr) {
        held = candidate.outside->held_items(paths, changes.answer != nullptr ? changes.answer->outside.get() : nullptr,
                                             keys);
    }
    const std::vector<std::string>& categories = changes.categories();
    ItemWalk walk(
        rules, changes.item_keys() != nullptr ? *changes.item_keys() : no_keys(),
        [&categories](const std::string& category) {
            return static_cast<std::uint8_t>(std::find(categories.begin(), categories.end(), category) -
                                             categories.begin());
        },
        &keys);
    std::vector<ItemWalk::Tally> found;
    for (std::size_t index = 0; index < items.size(); ++index) {
        const StepChanges::Item& item = items[index];
        bool same = false;
        const Value* record = nullptr;
        if (candidate.outside != nullptr) {
            same = held[index].same;
            record = held[index].record ? &*held[index].record : nullptr;
        } else {
            record = node_at(candidate.tree, paths[index], ignored);
        }
        if (same || record == nullptr) {
            for (std::size_t at = item.first_tally; at < item.end_tally; ++at) {
                groups[tallies[at].category].matched += same ? tallies[at].self_same : tallies[at].absent_same;
            }
            continue;
        }
        const Value* answer_record = item.after ? &*item.after : nullptr;
        const ItemWalk::Otherwise otherwise = [&](const Path& leaf) {
            return candidate.outside->matches_otherwise(leaf, *record, answer_record);
        };
        found.assign(found.size(), ItemWalk::Tally());
        walk.walk_item(paths[index], item.before ? &*item.before : nullptr, answer_record, record,
                       candidate.outside != nullptr ? &otherwise : nullptr, found);
        for (std::size_t id = 0; id < found.size() && id < groups.size(); ++id) {
            groups[id].matched += found[id].matched;
        }
    }
}

} // namespace

std::vector<DiffGroup> step_groups(const StepChanges& changes, const FlatModel& candidate, const GroupRules& rules)
{
    // One group for each category the changes fall into, by the changes' category ids.
    std::vector<DiffGroup> groups(changes.categories().size());
    const IgnoredKeys& keys = candidate.ignored != nullptr ? *candidate.ignored : no_keys();
    const IgnoredMatcher ignored(keys);
    PathCursor cursor(candidate.tree, ignored);
    // The changes that lie in the candidate's outside parts are looked up there all at once.
    std::vector<std::size_t> outside;
    Path path;
    for (std::size_t index = 0; index < changes.leaf_count(); ++index) {
        changes.path(index, path);
        DiffGroup& group = groups[changes.category_id(index)];
        ++group.expected;
        if (candidate.outside != nullptr && candidate.outside->holds(path)) {
            outside.push_back(index);
        } else if (same_leaf(cursor.leaf(path), &changes.expected(index))) {
            ++group.matched;
        }
    }
    if (!outside.empty()) {
        const OutsideParts* answer = changes.answer != nullptr ? changes.answer->outside.get() : nullptr;
        const std::vector<bool> matched = candidate.outside->matches(changes, outside, answer, keys);
        for (std::size_t index = 0; index < outside.size(); ++index) {
            if (matched[index]) {
                ++groups[changes.category_id(outside[index])].matched;
            }
        }
    }
    add_item_matches(changes, candidate, rules, groups);
    std::vector<DiffGroup> ordered;
    if (changes.size() == 0) {
        ordered.push_back({rules.unchanged_category, 1, same_model(candidate, *changes.answer) ? 1 : 0});
        return ordered;
    }
    for (const std::string& category : rules.order) {
        const auto found = std::find(changes.categories().begin(), changes.categories().end(), category);
        if (found != changes.categories().end()) {
            DiffGroup group = groups[static_cast<std::size_t>(found - changes.categories().begin())];
            group.category = category;
            ordered.push_back(std::move(group));
        }
    }
    return ordered;
}

std::vector<DiffGroup> step_groups(const FlatModel& material, const FlatModel& answer, const FlatModel& candidate,
                                   const GroupRules& rules)
{
    return step_groups(step_changes(material, std::make_shared<const FlatModel>(answer), rules), candidate, rules);
}

std::vector<std::int64_t> split_units(std::int64_t units, std::size_t count)
{
    std::vector<std::int64_t> shares;
    if (count == 0) {
        return shares;
    }
    const auto groups = static_cast<std::int64_t>(count);
    const std::int64_t quotient = units / groups;
    const std::int64_t remainder = units % groups;
    for (std::int64_t index = 0; index < groups; ++index) {
        shares.push_back(quotient + (index < remainder ? 1 : 0));
    }
    return shares;
}

std::int64_t earned_share(std::int64_t share, std::int64_t matched, std::int64_t expected)
{
    if (expected <= 0) {
        return 0;
    }
    const std::int64_t product = share * matched;
    std::int64_t quotient = product / expected;
    const std::int64_t twice_remainder = 2 * (product % expected);
    if (twice_remainder > expected || (twice_remainder == expected && quotient % 2 != 0)) {
        ++quotient;
    }
    return quotient;
}

Value diff_row(std::int64_t max_units, std::int64_t earned_units, const RowLabels& labels)
{
    base::Map row;
    row.set("ordinal", Value(0));
    row.set("max_units", Value(max_units));
    row.set("earned_units", Value(earned_units));
    row.set("logic", Value(labels.logic));
    row.set("knowledge_point", Value(labels.knowledge_point));
    row.set("requirement", Value(labels.requirement));
    row.set("standard_answer", Value(labels.standard_answer));
    row.set("candidate_answer", Value(labels.candidate_answer));
    const bool correct = earned_units == max_units;
    row.set("status", Value(correct ? "correct" : "wrong"));
    row.set("correct", Value(correct));
    row.set("rule_id", Value(labels.rule_id));
    if (labels.step_id) {
        row.set("step_id", *labels.step_id);
    }
    return Value(std::move(row));
}

RowLabels group_labels(const RowStyle& style, const std::string& category, std::int64_t matched, std::int64_t expected,
                       const Value& rule, const std::string& logic)
{
    RowLabels labels;
    labels.logic = logic;
    labels.knowledge_point = category;
    labels.requirement = "第" + base::text_of(rule.get("source_ordinal")) + "小题：完成" + category + "设置";
    labels.standard_answer = style.standard_prefix + category + style.standard_suffix;
    labels.candidate_answer = "匹配 " + std::to_string(matched) + "/" + std::to_string(expected) + " " +
                              style.candidate_unit + category + style.candidate_suffix;
    labels.rule_id = rule_id_of(rule);
    if (style.with_step_id) {
        const Value* step = rule.get("practice_step_id");
        labels.step_id = step != nullptr ? *step : Value();
    }
    return labels;
}

void append_group_rows(Value::Items& rows, const std::vector<DiffGroup>& groups, std::int64_t units,
                       const RowStyle& style, const Value& rule, const std::string& logic, bool exact)
{
    const std::vector<std::int64_t> shares = split_units(units, groups.size());
    for (std::size_t index = 0; index < groups.size(); ++index) {
        const DiffGroup& group = groups[index];
        const std::int64_t matched = exact ? group.expected : group.matched;
        const std::int64_t earned = exact ? shares[index] : earned_share(shares[index], matched, group.expected);
        rows.push_back(
            diff_row(shares[index], earned, group_labels(style, group.category, matched, group.expected, rule, logic)));
    }
}

Value diff_result(Value::Items rows, std::optional<std::int64_t> max_units)
{
    std::int64_t earned = 0;
    std::int64_t maximum = 0;
    std::int64_t correct = 0;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        base::Map& row = rows[index].as_map();
        row.set("ordinal", Value(static_cast<std::int64_t>(index + 1)));
        earned += row.find("earned_units")->as_int64();
        maximum += row.find("max_units")->as_int64();
        correct += row.find("status")->as_text() == "correct" ? 1 : 0;
    }
    const std::int64_t total = max_units.value_or(maximum);
    const auto count = static_cast<std::int64_t>(rows.size());
    base::Map result;
    result.set("rows", Value::list(std::move(rows)));
    result.set("earned_units", Value(earned));
    result.set("total_units", Value(earned));
    result.set("max_units", Value(total));
    result.set("score", Value(static_cast<double>(earned) / 100.0));
    result.set("max_score", Value(static_cast<double>(total) / 100.0));
    result.set("status", Value(earned == total ? "correct" : "wrong"));
    result.set("correct_count", Value(correct));
    result.set("wrong_count", Value(count - correct));
    result.set("incomplete_count", Value(0));
    return Value(std::move(result));
}

std::vector<Value> rules_by_ordinal(const Value& rules, const std::string& kind)
{
    std::vector<Value> ordered;
    if (!rules.is_sequence()) {
        throw ValueError(kind + " rules must be a list");
    }
    for (const Value& rule : rules.items()) {
        if (!rule.is_map()) {
            throw ValueError(kind + " rule must be an object");
        }
        rule_integer(rule, "source_ordinal", kind);
        ordered.push_back(rule);
    }
    std::stable_sort(ordered.begin(), ordered.end(), [](const Value& first, const Value& second) {
        return first.get("source_ordinal")->as_int() < second.get("source_ordinal")->as_int();
    });
    return ordered;
}

std::string rule_label(const Value& rule, const std::string& kind)
{
    return kind + " rule " + rule_id_of(rule);
}

std::int64_t rule_integer(const Value& rule, std::string_view key, const std::string& kind)
{
    const Value* value = rule.get(key);
    if (value == nullptr || !value->is_int() || !value->small_int()) {
        throw ValueError(kind + " rule " + rule_id_of(rule) + " needs an integer " + std::string(key));
    }
    return *value->small_int();
}

std::string rule_text(const Value& rule, std::string_view key, const std::string& kind)
{
    const Value* value = rule.get(key);
    if (value == nullptr || !value->is_text()) {
        throw ValueError(kind + " rule " + rule_id_of(rule) + " needs a text " + std::string(key));
    }
    return value->as_text();
}

} // namespace zedo::subjects::ms_diff
