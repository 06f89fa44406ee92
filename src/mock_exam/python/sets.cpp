// Papers made of numbered sets: each pool is cut into consecutive sets in bank order, and a paper takes one
// set number per set name.

#include <set>

#include "mock_exam/mock_exam_config.h"
#include "mock_exam/python/paper.h"
#include "mock_exam/python/paper_detail.h"

namespace zedo::mock_exam {
namespace {

using detail::bank_list;
using detail::record_id;
using Pool = std::vector<std::string>;

// One set name of a paper: its pools, the set size taken from each, and their labels.
struct SetPlan {
    std::string name;
    // Pools, sizes and labels run in parallel: entry i of each describes the same part of the set.
    std::vector<Pool> pools;
    std::vector<std::int64_t> sizes;
    std::vector<std::string> labels;
    int section; // 0 choice, 1 basic, 2 simple, 3 comprehensive
};

// The fallback id uses the position in the whole bank list, not in the filtered pool: a record at
// position 4 without an id becomes "4" even when it is the first one kept.
Pool pool_of(const Value::Items& records, const std::function<bool(const Value&)>& keep)
{
    Pool ids;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (keep(records[i]))
            ids.push_back(record_id(records[i], i));
    }
    return ids;
}

std::function<bool(const Value&)> scored(double points)
{
    return [points](const Value& record) { return detail::number_of(record.get("score")) == points; };
}

const auto kAll = [](const Value&) { return true; };

// Deals the records out in turn, so that one element from each group makes three neighbouring bank
// records. With six records the groups are 0 and 3, 1 and 4, 2 and 5, and set 2 takes 3, 4 and 5.
std::vector<Pool> basic_groups(const Value::Items& basic)
{
    std::vector<Pool> groups(3);
    for (std::size_t i = 0; i < basic.size(); ++i)
        groups[i % 3].push_back(record_id(basic[i], i));
    return groups;
}

std::vector<SetPlan> standard_plans(const Value& bank)
{
    std::vector<SetPlan> plans;
    // Each knowledge point is a set name of its own, so its set number is chosen separately. All
    // ten plans belong to section 0 and are appended in quota order, which is the paper order.
    for (const auto& quota : detail::CHOICE_QUOTAS) {
        const std::string point = quota.knowledge_point;
        Pool pool = pool_of(bank_list(bank, "choice_questions"), [&point](const Value& record) {
            return detail::usable_choice(record) && detail::text_member(record, "knowledge_point") == point;
        });
        plans.push_back({"choice:" + point, {std::move(pool)}, {quota.count}, {"选择题/" + point}, 0});
    }
    plans.push_back({"basic", basic_groups(bank_list(bank, "basic_operation_questions")), {1, 1, 1},
                     {"基本操作题", "基本操作题", "基本操作题"}, 1});
    const Value::Items& simple = bank_list(bank, "simple_application_questions");
    plans.push_back({"simple", {pool_of(simple, scored(10)), pool_of(simple, scored(15))}, {1, 1},
                     {"简单应用题/10分", "简单应用题/15分"}, 2});
    plans.push_back({"comprehensive", {pool_of(bank_list(bank, "comprehensive_application_questions"), kAll)}, {1},
                     {"综合应用题"}, 3});
    return plans;
}

// Expects a configuration already normalised by python_exam_config, since nothing is tested for
// null; the section index follows the fixed section order.
std::int64_t count_of(const Value& config, std::size_t section)
{
    return config.get("sections")->items()[section].get("question_count")->as_int64();
}

std::vector<SetPlan> configured_plans(const Value& bank, const Value& config)
{
    const Value::Items& simple = bank_list(bank, "simple_application_questions");
    // An odd count gives the extra question to the 10-point pool: 3 questions are two of 10 points
    // and one of 15.
    const std::int64_t n = count_of(config, 2);
    return {
        {"choice", {pool_of(bank_list(bank, "choice_questions"), detail::usable_choice)}, {count_of(config, 0)},
         {"选择题"}, 0},
        {"basic", {pool_of(bank_list(bank, "basic_operation_questions"), kAll)}, {count_of(config, 1)},
         {"基本操作题"}, 1},
        {"simple", {pool_of(simple, scored(10)), pool_of(simple, scored(15))}, {(n + 1) / 2, n / 2},
         {"简单应用题/10分", "简单应用题/15分"}, 2},
        {"comprehensive", {pool_of(bank_list(bank, "comprehensive_application_questions"), kAll)},
         {count_of(config, 3)}, {"综合应用题"}, 3},
    };
}

bool standard_counts(const Value& config)
{
    return count_of(config, 0) == 40 && count_of(config, 1) == 3 && count_of(config, 2) == 2 &&
           count_of(config, 3) == 1;
}

// A configuration with the standard counts is planned like no configuration at all, so its choice
// sets are named by knowledge point instead of the single name "choice". The flag tells the caller
// which rules apply.
std::vector<SetPlan> plans_for(const Value& catalog, const Value& config, bool& standard)
{
    const Value& bank = detail::python_bank(catalog);
    standard = config.is_null() || standard_counts(python_exam_config(config));
    return standard ? standard_plans(bank) : configured_plans(bank, python_exam_config(config));
}

// The scarcest pool decides. With 7 ten-point questions taken two at a time and 5 fifteen-point
// ones taken singly, the pools give 3 and 5, so 3 sets are complete. Pools of size 0 are passed
// over, and a plan with no other pool has 0 sets.
std::int64_t complete_sets(const SetPlan& plan)
{
    std::int64_t sets = -1;
    for (std::size_t i = 0; i < plan.pools.size(); ++i) {
        if (plan.sizes[i] <= 0)
            continue;
        const std::int64_t here = static_cast<std::int64_t>(plan.pools[i].size()) / plan.sizes[i];
        sets = sets < 0 ? here : std::min(sets, here);
    }
    return std::max<std::int64_t>(sets, 0);
}

Pool take_set(const Pool& pool, std::int64_t size, std::int64_t number, const std::string& label,
              const std::string& shown)
{
    // Set 2 of size 40 covers positions 40 to 79 and so needs a pool of at least 80; a shorter
    // remainder at the end is not a set.
    const std::int64_t first = (number - 1) * size;
    if (number < 1 || first + size > static_cast<std::int64_t>(pool.size()))
        throw PaperDrawError(label + "不存在第" + shown + "套");
    return Pool(pool.begin() + first, pool.begin() + first + size);
}

// The selected set number of a name (1 when missing) and its text for messages.
std::pair<std::int64_t, std::string> selection(const Value& selections, const std::string& name)
{
    const Value* chosen = selections.is_map() ? selections.get(name) : nullptr;
    if (chosen == nullptr || chosen->is_null())
        return {1, "1"};
    const std::string shown = config_text(*chosen);
    if (chosen->is_int() && chosen->small_int())
        return {*chosen->small_int(), shown};
    // Set numbers start at 1, so 0 makes take_set refuse a value that is not a usable integer,
    // while the message still shows it as given.
    return {0, shown};
}

// Interleaves the simple set 10, 15, 10, ... (element k/2 of the 10-point part at even k, of the other at odd).
Pool interleave(const Pool& tens, const Pool& fifteens)
{
    Pool out;
    // Needs as many tens as fifteens, or one more, which the sizes of the plans guarantee;
    // otherwise k / 2 would run past a part.
    for (std::size_t k = 0; k < tens.size() + fifteens.size(); ++k)
        out.push_back(k % 2 == 0 ? tens[k / 2] : fifteens[k / 2]);
    return out;
}

} // namespace

Value custom_set_counts(const Value& catalog, const Value& config)
{
    bool standard = true;
    base::Map counts;
    for (const SetPlan& plan : plans_for(catalog, config, standard))
        counts.set(plan.name, complete_sets(plan));
    return Value(std::move(counts));
}

PythonPaperDraw build_custom_paper(const Value& catalog, const Value& selections, const Value& config)
{
    bool standard = true;
    PythonPaperDraw draw;
    for (const SetPlan& plan : plans_for(catalog, config, standard)) {
        const auto [number, shown] = selection(selections, plan.name);
        std::vector<Pool> parts;
        // A part of size 0 stays empty without looking at the set number, so any number is
        // accepted for a section that has no questions.
        for (std::size_t i = 0; i < plan.pools.size(); ++i)
            parts.push_back(plan.sizes[i] > 0 ? take_set(plan.pools[i], plan.sizes[i], number, plan.labels[i], shown)
                                              : Pool());
        Pool ids;
        if (plan.section == 2) {
            ids = interleave(parts[0], parts[1]);
        } else {
            for (const Pool& part : parts)
                ids.insert(ids.end(), part.begin(), part.end());
        }
        // The order must match the section numbers of SetPlan, which index this array.
        std::vector<std::string>* target[] = {&draw.choice_ids, &draw.basic_ids, &draw.simple_ids,
                                              &draw.comprehensive_ids};
        target[plan.section]->insert(target[plan.section]->end(), ids.begin(), ids.end());
    }
    // Joined only after all plans are done, because the standard choice section is collected from
    // ten of them.
    for (const auto* part : {&draw.choice_ids, &draw.basic_ids, &draw.simple_ids, &draw.comprehensive_ids})
        draw.question_ids.insert(draw.question_ids.end(), part->begin(), part->end());
    // Sets of one pool do not overlap, but bank records may share an id, so repeats are still
    // possible.
    const bool unique = std::set<std::string>(draw.question_ids.begin(), draw.question_ids.end()).size() ==
                        draw.question_ids.size();
    if (standard && (draw.question_ids.size() != 46 || !unique))
        throw PaperDrawError("自定义试卷必须包含46个不重复题目");
    if (!unique)
        throw PaperDrawError("指定试卷不能包含重复题目");
    // Set even when the caller gave no configuration, so a set paper always carries a normalised
    // one.
    draw.config = python_exam_config(config);
    return draw;
}

} // namespace zedo::mock_exam
