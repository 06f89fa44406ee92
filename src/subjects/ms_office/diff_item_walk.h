#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/value.h"
#include "subjects/ms_office/diff_score.h"
#include "subjects/ms_office/diff_walk.h"

// The walk that counts the changed leaves of a model's outside items (a workbook's cells and rows) by category,
// shared by the finding of a step's changes and the checking of a candidate against them.
namespace zedo::subjects::ms_diff::detail {

// The address of a container's payload, which tells what the container holds while it lives; null for
// anything else.
inline const void* payload_of(const Value* value)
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
        m_blank.reset();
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
        // An item the step creates is compared with the fresh record of its place.
        if (after_side && m_path.size() == m_item_depth && m_rules.blank_record && node->is_map()) {
            m_blank = m_rules.blank_record(m_path);
            if (m_blank && m_blank->is_map()) {
                walk(&*m_blank, node, candidate);
                return;
            }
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
    std::optional<Value> m_blank; ///< the fresh record of the item being walked, when it is new
    std::vector<Tally>* m_tallies = nullptr;
    const Otherwise* m_otherwise = nullptr;
    std::size_t m_nodes = 0;
    std::vector<std::pair<std::uint64_t, std::uint8_t>> m_mark_ids;
    std::array<KnownMarks, 512> m_known_marks;
    std::unordered_map<Key, Memo, KeyHash> m_memo;
};

} // namespace zedo::subjects::ms_diff::detail
