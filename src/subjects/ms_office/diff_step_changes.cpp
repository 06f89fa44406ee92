// A step's changes: found once from its two references (on the worker pool, part by part) and kept as a tree of
// shared path components, with the changed outside items counted by category; and the release of a scorer's
// cached models and changes.
#include "subjects/ms_office/diff_score.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <tuple>

#include "base/errors.h"
#include "base/worker_pool.h"
#include "subjects/ms_office/diff_item_walk.h"
#include "subjects/ms_office/diff_walk.h"

namespace zedo::subjects::ms_diff {

using base::Value;
using base::ValueError;
using namespace detail;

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
        for_each_difference(material, *answer, true, collect(found), &rules.blank_record);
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
    DifferenceWalk(ignored, true, collect(found), {}, &rules.blank_record).walk(&material.tree, &answer->tree);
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

} // namespace zedo::subjects::ms_diff
