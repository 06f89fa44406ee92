#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "base/value.h"

// The difference scoring shared by the MS spreadsheet and presentation questions: a model is flattened into
// (path, leaf) pairs, a step's changes are the paths whose leaves differ between its reference material and
// reference answer, and a student's file earns a share of the step for each category of changes that it
// reproduces.
namespace zedo::subjects::ms_diff {

/// Model keys left out of a comparison, with everything under them.
using IgnoredKeys = std::set<std::string, std::less<>>;

/// A path from a model's root to a leaf: map keys (as text) and list positions (as decimal text).
using Path = std::vector<std::string_view>;

/// Calls back with a path and a leaf (null for none) until it returns false.
using DifferenceVisit = std::function<bool(const Path& path, const base::Value* leaf)>;

class StepChanges;

/// Calls back with an item's path and its two records (either null for none) until it returns false.
using ItemVisit = std::function<bool(const Path& path, const base::Value* first, const base::Value* second)>;

/// How a model holds one item against a reference.
struct HeldItem {
    bool same = false;                 ///< surely as the reference does
    std::optional<base::Value> record; ///< otherwise the model's record, nothing when it lacks the item
};

/// The most cells and rows that the two reference workbooks of one step may hold together: a step is compared
/// cell by cell, and a scoring compares at most this many.
inline constexpr std::size_t MAX_STEP_ITEMS = 200000;
/// The most leaves that one step may change: each is kept for the life of the scorer and checked in every
/// candidate.
inline constexpr std::size_t MAX_STEP_CHANGES = 500000;

/// A step whose references are past one of the bounds above. The score ends with it, as with any reference
/// that cannot be read.
class StepLimitError : public base::ValueError {
public:
    using ValueError::ValueError;
};

/// Parts of a model that its producer keeps outside the tree, compared on their own: a workbook's cell tables,
/// whose records are made only where two models may differ. The tree holds nothing where these parts lie.
class OutsideParts {
public:
    virtual ~OutsideParts() = default;
    /// Whether `other` keeps the same parts outside, so that the two compare part by part.
    virtual bool comparable(const OutsideParts& other) const = 0;
    /// How many items (a workbook's cells and rows) these parts hold; a step compares each of them.
    virtual std::size_t item_count() const = 0;
    /// How many parts of their own (a workbook's sheets) these parts and `other`'s (a comparable one) are
    /// compared in, which a caller may compare at the same time.
    virtual std::size_t part_count(const OutsideParts& other) const = 0;
    /// Calls `visit` with the path of each item (a workbook's cell or row) of one of those parts whose records
    /// may differ from `other`'s, and the two records (null where one lacks the item), until it returns false.
    /// Items under an ignored key are left out. Returns false when `visit` stopped.
    virtual bool for_each_item_in(std::size_t part, const OutsideParts& other, const IgnoredKeys& ignored,
                                  const ItemVisit& visit) const = 0;
    /// Calls `visit` as `for_each_difference` does for the differences of one of those parts: the differences
    /// of each item of `for_each_item_in`. Returns false when `visit` stopped.
    bool for_each_difference_in(std::size_t part, const OutsideParts& other, const IgnoredKeys& ignored,
                                bool null_is_absent, const DifferenceVisit& visit) const;
    /// How this model holds each of these items (paths of `for_each_item_in`) against the outside parts of
    /// `answer` (null when unknown), compared under `ignored`: items whose records surely have the answer's
    /// leaves are `same` without being read.
    virtual std::vector<HeldItem> held_items(const std::vector<Path>& items, const OutsideParts* answer,
                                             const IgnoredKeys& ignored) const = 0;
    /// Whether a changed leaf directly under an item (`path`) counts as held though this model's record
    /// `record` of the item holds another leaf there than the answer's record `answer_record` (null when the
    /// answer lacks the item): a formula stored without its result holds the answer's result when it is the
    /// answer's formula.
    virtual bool matches_otherwise(const Path& path, const base::Value& record,
                                   const base::Value* answer_record) const = 0;
    /// Whether a path lies in these parts.
    virtual bool holds(const Path& path) const = 0;
    /// The leaves at these paths, each one that `holds` (nothing where there is no leaf).
    virtual std::vector<std::optional<base::Value>> leaves(const std::vector<Path>& paths,
                                                           const IgnoredKeys& ignored) const = 0;
    /// Whether this model holds the expected leaf of each of these changes (each one whose path `holds`, in
    /// ascending order), in order. `answer` is the outside parts of the model the changes were found in (null
    /// when unknown): parts held as it holds them match without being read.
    virtual std::vector<bool> matches(const StepChanges& changes, const std::vector<std::size_t>& indexes,
                                      const OutsideParts* answer, const IgnoredKeys& ignored) const = 0;
    /// The whole tree with these parts in their places.
    virtual base::Value whole(const base::Value& tree) const = 0;
};

/// A model tree read as a map from path to leaf: leaves are null, booleans, integers, doubles and texts; empty
/// maps and lists, and every other kind (decimals included), hold no leaf; an entry under an ignored key is
/// left out with all under it. The tree is walked where it is needed, never copied into a list of paths. With
/// `outside`, the model is the tree and those parts together.
struct FlatModel {
    base::Value tree;
    const IgnoredKeys* ignored = nullptr;
    std::shared_ptr<const OutsideParts> outside;
};
using FlatModelPtr = std::shared_ptr<const FlatModel>;

/// The flattened view of a model tree.
FlatModel flat_view(base::Value tree, const IgnoredKeys& ignored);

/// The fresh record of an item's place (see GroupRules::blank_record).
using BlankRecord = std::function<std::optional<base::Value>(const Path& path)>;

/// Calls `visit` with every path whose leaves differ between `before` and `after`, and `after`'s leaf there
/// (null when it has none), until `visit` returns false. With `null_is_absent` a null leaf and a missing one
/// are the same; otherwise a null leaf differs from a missing one. With `blank`, a record of the tree that only
/// `after` holds is compared with the fresh record of its place. Paths come in no particular order.
void for_each_difference(const FlatModel& before, const FlatModel& after, bool null_is_absent,
                         const std::function<bool(const Path& path, const base::Value* after_leaf)>& visit,
                         const BlankRecord* blank = nullptr);

/// `for_each_difference` of two subtrees found at `prefix` in their models (either null for none). Returns
/// false when `visit` stopped.
bool for_each_difference_at(const Path& prefix, const base::Value* before, const base::Value* after,
                            const IgnoredKeys& ignored, bool null_is_absent, const DifferenceVisit& visit);

/// Finds the leaf below a node at a path's components from `first` on, or null.
using LeafFinder = std::function<const base::Value*(const base::Value& node, const Path& path, std::size_t first)>;
LeafFinder leaf_finder(const IgnoredKeys& ignored);

/// Whether two leaves (null for none) are the same as the comparison counts them.
bool same_leaves(const base::Value* first, const base::Value* second);

/// The leaf of `model` at `path`, or nothing when it has none there.
std::optional<base::Value> leaf_at(const FlatModel& model, const Path& path);

/// Whether two flattened models hold the same paths with equal leaves (numbers by value).
bool same_model(const FlatModel& first, const FlatModel& second);

/// The number of leaves of a flattened model that are not null.
std::size_t non_null_leaves(const FlatModel& model);

/// The path joined with "/" after lower-casing every component (full Unicode case mapping; ASCII components
/// take a short way), and the lower-cased components themselves.
std::string lower_joined(const Path& path, std::vector<std::string>* components = nullptr);

/// The lower-cased joined path with where each component lies in it, made with one text and no copies of the
/// components: a categoriser runs once for every change of a step.
struct LowerPath {
    std::string joined;
    std::vector<std::pair<std::size_t, std::size_t>> spans; ///< (start, length) of each component in `joined`
    std::string_view component(std::size_t index) const
    {
        return std::string_view(joined).substr(spans[index].first, spans[index].second);
    }
};
LowerPath lower_path(const Path& path);

/// Maps a path to its detail category.
using Categorise = std::function<std::string(const Path& path)>;

/// One category of a step's changes.
struct DiffGroup {
    std::string category;
    std::int64_t expected = 0; ///< changed paths of the category (1 for the whole-model comparison)
    std::int64_t matched = 0;  ///< of them, the paths where the candidate holds the reference answer's leaf
};

/// How the changes of one step are grouped.
struct GroupRules {
    Categorise categorise;
    std::vector<std::string> order; ///< the categories in row order
    std::string unchanged_category; ///< the one group when the step changed nothing
    /// Optional, for a categoriser that tests only what each component is or holds: the marks of one component
    /// at its position, whose union over a path gives the path's category through `categorise_marks` exactly
    /// as `categorise` does. The many changed paths of a step then cost a look at their new components only,
    /// and a component met before costs nothing more.
    std::function<std::uint64_t(std::string_view component, std::size_t position)> component_marks;
    std::function<const std::string&(std::uint64_t marks)> categorise_marks;
    /// Optional: the record that a fresh item at `path` holds (a cell, a row, a slide, a shape ... as its
    /// program makes one before anything is set in it), with the identity its place gives it (a cell's
    /// reference, a slide's number); nothing for a path that is no item's place. A record that a step creates
    /// is compared with it: a leaf the fresh record holds as well (a flag that is off, the record's own
    /// reference) says nothing of the step and is no change, so that any record at that place does not hold it.
    BlankRecord blank_record;
};

/// What one step changed between its reference material and answer: each changed leaf's path, what the
/// step's answer holds there (null for nothing) and its category. It depends on the two references alone, so a
/// scorer finds it once and checks every later candidate against it.
///
/// A step changes thousands of leaves, most of them under a few cells: the paths are kept as a tree of
/// components whose nodes the paths share (the changes come in walk order, so a path shares all but its last
/// few components with the one before), and the texts of the components in blocks of their own.
///
/// The changes under the items of the models' outside parts (a workbook's cells and rows) are not kept one by
/// one: each changed item keeps its two records and how many of its leaves changed in each category, so that
/// a candidate that holds the item as the answer does, or lacks it, is counted without a walk.
class StepChanges {
public:
    /// Every changed leaf, the tree's and the items'.
    std::size_t size() const { return m_size + m_item_leaves; }
    /// The changed leaves of the tree, which `path`, `expected` and `category_id` give by index.
    std::size_t leaf_count() const { return m_size; }
    /// The path of change `index`, root first, into `path` (its texts live as long as these changes).
    void path(std::size_t index, Path& path) const;
    const base::Value& expected(std::size_t index) const;
    const std::string& category(std::size_t index) const { return m_categories[category_id(index)]; }
    /// The categories the changes fall into, each once; `category_id` is a change's position in them.
    const std::vector<std::string>& categories() const { return m_categories; }
    std::size_t category_id(std::size_t index) const;

    FlatModelPtr answer; ///< for the whole-model comparison of a step that changed nothing

    /// The changed leaves of one category under one item.
    struct ItemTally {
        std::uint8_t category = 0;     ///< its position in `categories`
        std::uint32_t changed = 0;     ///< changed leaves
        std::uint32_t absent_same = 0; ///< of them, those whose answer's leaf is the same as none
        std::uint32_t self_same = 0;   ///< those whose answer's leaf is the same as itself (no NaN)
    };
    /// An item whose leaves changed: its path, its records in the reference material and answer (nothing where
    /// one lacks it) and its tallies, `tallies[first_tally, end_tally)`.
    struct Item {
        std::vector<std::string> path;
        std::optional<base::Value> before;
        std::optional<base::Value> after;
        std::size_t first_tally = 0;
        std::size_t end_tally = 0;
    };
    const std::vector<Item>& items() const { return m_items; }
    const std::vector<ItemTally>& tallies() const { return m_tallies; }
    /// The ignored keys the items were compared under.
    const IgnoredKeys* item_keys() const { return m_item_keys; }

    /// Collects changes in walk order.
    class Builder;

private:
    struct Node {
        std::uint32_t parent; ///< NO_PARENT for a first component
        std::uint32_t depth;  ///< components above this one
        std::string_view text;
        std::uint64_t marks; ///< the union of the component marks down to this one (0 without marks)
    };
    static constexpr std::uint32_t NO_PARENT = 0xffffffffU;

    /// The changes found by one walk (a workbook's tree, or one sheet): the parts of a step are compared at the
    /// same time, and their changes are kept as they were found, one after the other.
    struct Segment {
        std::vector<Node> nodes;
        std::vector<std::uint32_t> leaves; ///< each change's last node
        std::deque<base::Value> expected;  ///< a deque: growing it never copies the values already kept
        std::vector<std::uint8_t> category_of;
        std::vector<std::unique_ptr<char[]>> blocks; ///< the component texts
    };
    /// The segment holding change `index`, and the change's place in it.
    std::pair<const Segment*, std::size_t> locate(std::size_t index) const;

    std::deque<Segment> m_segments;
    std::vector<std::size_t> m_starts; ///< the index of each segment's first change
    std::size_t m_size = 0;
    std::vector<std::string> m_categories;
    std::vector<Item> m_items;
    std::vector<ItemTally> m_tallies;
    std::size_t m_item_leaves = 0;
    const IgnoredKeys* m_item_keys = nullptr;
};

/// Collects the changes of one step in walk order.
class StepChanges::Builder {
public:
    explicit Builder(const GroupRules& rules) : m_rules(rules) {}
    void add(const Path& path, const base::Value* expected);
    /// Adds an item compared under `keys`, with its tallies (their categories given by `category_id`); an
    /// item without changed leaves is left out.
    void add_item(const Path& path, const base::Value* before, const base::Value* after,
                  const std::vector<ItemTally>& tallies, const IgnoredKeys& keys);
    /// The position of a category among these changes' categories, added when it is new.
    std::uint8_t category_id(const std::string& category);
    /// Appends the changes of `other` after these.
    void append(Builder&& other);
    StepChanges finish(FlatModelPtr answer) &&;

private:
    std::string_view keep(std::string_view text);
    /// The kept text of a component with its marks.
    std::pair<std::string_view, std::uint64_t> known_component(std::string_view component, std::size_t position);

    /// Ends the segment being collected: later paths share no nodes with it.
    void close_segment();

    const GroupRules& m_rules;
    StepChanges m_changes;              ///< the closed segments and every category met
    StepChanges::Segment m_current;     ///< the segment being collected
    std::vector<std::uint32_t> m_stack; ///< the nodes of the last path added
    char* m_next = nullptr;             ///< free room in the last text block
    std::size_t m_left = 0;
    std::vector<std::pair<std::uint64_t, std::uint8_t>> m_mark_categories; ///< marks met, with their category
    /// Kept texts met, with their marks (the texts of closed segments stay where they are).
    std::unordered_map<std::string_view, std::uint64_t> m_component_marks;
};
using StepChangesPtr = std::shared_ptr<const StepChanges>;

/// A scorer's models by file, and its steps' changes by their (reference material, reference answer) files.
using ModelCache = std::map<std::filesystem::path, FlatModelPtr>;
using ChangesCache = std::map<std::pair<std::filesystem::path, std::filesystem::path>, StepChangesPtr>;

/// Empties both caches. The models and step changes they were the last to hold are freed as tasks of the worker
/// pool, all at once: a workbook's tree takes about as long to free as to compare. Returns when every one is
/// freed.
void release_caches(ModelCache& models, ChangesCache& changes) noexcept;

/// The leaves whose values differ between `material` and `answer` (a missing leaf counts as null). Raises
/// StepLimitError, its message beginning with `step` (what the scorer calls the step), when the two references
/// hold more than MAX_STEP_ITEMS cells and rows or differ in more than MAX_STEP_CHANGES leaves.
StepChanges step_changes(const FlatModel& material, const FlatModelPtr& answer, const GroupRules& rules,
                         const std::string& step = "step");

/// The groups of one step's changes in `rules.order`, and how many of each `candidate` holds as the answer does.
std::vector<DiffGroup> step_groups(const StepChanges& changes, const FlatModel& candidate, const GroupRules& rules);

/// The groups of one step in `rules.order`: the paths whose leaves differ between `material` and `answer` (a
/// missing leaf counts as null), and how many of them `candidate` holds as `answer` does.
std::vector<DiffGroup> step_groups(const FlatModel& material, const FlatModel& answer, const FlatModel& candidate,
                                   const GroupRules& rules);

/// `units` split evenly over `count` groups, the first groups taking one more unit each until the remainder is
/// used up (7 over 3: 3, 2, 2).
std::vector<std::int64_t> split_units(std::int64_t units, std::size_t count);

/// `share` × `matched` / `expected`, rounded to the nearest integer with halves to the even one.
std::int64_t earned_share(std::int64_t share, std::int64_t matched, std::int64_t expected);

/// The texts and keys that tell the spreadsheet rows from the presentation rows.
struct RowStyle {
    bool with_step_id = false;   ///< rows carry `step_id` after `rule_id`
    std::string standard_prefix; ///< "与满分答案的" + category + standard_suffix
    std::string standard_suffix;
    std::string candidate_unit; ///< "匹配 m/n " + unit + category + candidate_suffix
    std::string candidate_suffix;
};

/// What one row says besides its numbers.
struct RowLabels {
    std::string logic;
    std::string knowledge_point;
    std::string requirement;
    std::string standard_answer;
    std::string candidate_answer;
    std::string rule_id;
    std::optional<base::Value> step_id; ///< present only in rows of a style with step ids
};

/// A row in key order; `ordinal` is filled in by `diff_result`.
base::Value diff_row(std::int64_t max_units, std::int64_t earned_units, const RowLabels& labels);

/// The labels of one category row of a rule.
RowLabels group_labels(const RowStyle& style, const std::string& category, std::int64_t matched, std::int64_t expected,
                       const base::Value& rule, const std::string& logic);

/// Appends one row per group: the group's share of `units`, earned by the matched fraction (the whole share
/// with all paths reported matched when `exact`).
void append_group_rows(base::Value::Items& rows, const std::vector<DiffGroup>& groups, std::int64_t units,
                       const RowStyle& style, const base::Value& rule, const std::string& logic, bool exact);

/// Numbers the rows from 1 and sums them into the difference result. `max_units` overrides the sum of the row
/// maxima when given.
base::Value diff_result(base::Value::Items rows, std::optional<std::int64_t> max_units = std::nullopt);

/// The rules ordered by ascending `source_ordinal` (equal ordinals keep their order). Raises ValueError naming
/// `kind` for a rule that is not a map or lacks an integer `source_ordinal`.
std::vector<base::Value> rules_by_ordinal(const base::Value& rules, const std::string& kind);

/// What messages call a rule: "{kind} rule {id}".
std::string rule_label(const base::Value& rule, const std::string& kind);

/// The integer member `key` of a rule, or ValueError "{kind} rule {id} needs an integer {key}".
std::int64_t rule_integer(const base::Value& rule, std::string_view key, const std::string& kind);
/// The text member `key` of a rule, or ValueError "{kind} rule {id} needs a text {key}".
std::string rule_text(const base::Value& rule, std::string_view key, const std::string& kind);

} // namespace zedo::subjects::ms_diff
