// Flattened models: their leaves, the differences between two of them and the lower-cased paths the categorisers
// read.
#include "subjects/ms_office/diff_score.h"

#include <algorithm>

#include "base/text.h"
#include "subjects/ms_office/diff_walk.h"

namespace zedo::subjects::ms_diff {

using base::Value;
using base::ValueError;
using namespace detail;

namespace {

// Follows `path` from its component `first` on, so a caller that already holds an inner node can
// skip the components leading to it: with five components and `first` 3, only the last two are
// looked up. A missing child and a path that ends at a container both give null.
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

} // namespace

// Lower-cases each component, joins them with slashes and notes where each one lies: "Sheet1" and
// "B2" give "sheet1/b2" with the spans (0, 6) and (7, 2). The spans keep the components apart even
// when one contains a slash itself.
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
        // Plain ASCII is lowered byte by byte; a single byte from 0x80 up sends the whole
        // component to base::to_lower. The cast matters where char is signed, as such bytes would
        // be negative there and pass for ASCII.
        const bool ascii = std::all_of(component.begin(), component.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (ascii) {
            for (const char c : component) {
                lower.joined += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            }
        } else {
            lower.joined += base::to_lower(component);
        }
        // The length is measured on the lowered text, since lower-casing may change the number of
        // bytes outside ASCII.
        lower.spans.emplace_back(start, lower.joined.size() - start);
    }
    return lower;
}

std::string lower_joined(const Path& path, std::vector<std::string>* components)
{
    // Components are appended to the caller's list, which is not cleared, and are copied out
    // before the joined text they are cut from is moved away.
    LowerPath lower = lower_path(path);
    if (components != nullptr) {
        for (std::size_t index = 0; index < lower.spans.size(); ++index) {
            components->emplace_back(lower.component(index));
        }
    }
    return std::move(lower.joined);
}

// The model keeps only the address of `ignored`, so those keys must outlive it.
FlatModel flat_view(Value tree, const IgnoredKeys& ignored)
{
    return FlatModel{std::move(tree), &ignored, nullptr};
}

void for_each_difference(const FlatModel& before, const FlatModel& after, bool null_is_absent,
                         const std::function<bool(const Path&, const Value*)>& visit, const BlankRecord* blank)
{
    // One set of ignored keys serves both sides: the first model's, else the second's, else none.
    const IgnoredKeys* keys = before.ignored != nullptr ? before.ignored : after.ignored;
    const IgnoredKeys& ignored = keys != nullptr ? *keys : no_keys();
    if (before.outside == nullptr && after.outside == nullptr) {
        DifferenceWalk(ignored, null_is_absent, visit, {}, blank).walk(&before.tree, &after.tree);
        return;
    }
    if (before.outside != nullptr && after.outside != nullptr && before.outside->comparable(*after.outside)) {
        // Remembers whether the visitor stopped during the tree walk, in which case no outside
        // part is visited. The assignment inside the return below is intended.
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
    DifferenceWalk(ignored, null_is_absent, visit, {}, blank).walk(&first, &second);
}

bool OutsideParts::for_each_difference_in(std::size_t part, const OutsideParts& other, const IgnoredKeys& ignored,
                                          bool null_is_absent, const DifferenceVisit& visit) const
{
    // Each item's answer is handed back to the item loop, so that a visitor's false can end it
    // early.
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
    // The finder holds `ignored` by reference and must not be used after those keys are gone.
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
    // The outside parts look up lists of paths, so a single path goes in as a list of one and its
    // only answer is taken. In the tree, a null leaf comes back as a null value, while nullopt
    // means there is no leaf at the path.
    if (model.outside != nullptr && model.outside->holds(path)) {
        return model.outside->leaves({path}, ignored).front();
    }
    const Value* leaf = leaf_in(model.tree, path, IgnoredMatcher(ignored));
    return leaf != nullptr ? std::optional<Value>(*leaf) : std::nullopt;
}

bool same_model(const FlatModel& first, const FlatModel& second)
{
    bool same = true;
    // The assignment yields false, which ends the walk at the first difference.
    for_each_difference(first, second, false, [&](const Path&, const Value*) { return same = false; });
    return same;
}

std::size_t non_null_leaves(const FlatModel& model)
{
    std::size_t count = 0;
    // Compared with nothing, each leaf that is not null is a difference, so counting the
    // differences counts those leaves. The empty model has no outside parts, so a model that has
    // some is compared as a whole tree.
    const FlatModel empty{Value(), model.ignored, nullptr};
    for_each_difference(empty, model, true, [&](const Path&, const Value*) {
        ++count;
        return true;
    });
    return count;
}

} // namespace zedo::subjects::ms_diff
