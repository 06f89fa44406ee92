// The groups of a step's changes that a candidate holds as the reference answer does.
#include "subjects/ms_office/diff_score.h"

#include <algorithm>
#include <memory>

#include "subjects/ms_office/diff_item_walk.h"
#include "subjects/ms_office/diff_walk.h"

namespace zedo::subjects::ms_diff {

using base::Value;
using base::ValueError;
using namespace detail;

namespace {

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

// The node of a tree at a path, or null.
const Value* node_at(const Value& tree, const Path& path, const IgnoredMatcher& ignored)
{
    const Value* node = &tree;
    for (std::size_t index = 0; index < path.size() && node != nullptr; ++index) {
        node = child_of(node, path[index], ignored);
    }
    return node;
}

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

} // namespace zedo::subjects::ms_diff
