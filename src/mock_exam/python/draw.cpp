// The random draws of the Python paper: the standard paper by knowledge-point quotas and, for other counts,
// the largest-remainder rule over the groups of each section.

#include <algorithm>
#include <numeric>
#include <set>

#include "mock_exam/python/paper.h"
#include "mock_exam/python/paper_detail.h"

namespace zedo::mock_exam {
namespace {

using detail::bank_list;
using detail::record_id;

// A pool of candidate records with their ids.
using Pool = std::vector<std::string>;

// Shared by sample and largest_remainder_quotas, so a short pool is worded alike whether a single
// group or a whole section runs out.
std::string shortage(const std::string& label, std::size_t needed, std::size_t available)
{
    return label + "题库数量不足：需要" + std::to_string(needed) + "题，实际" + std::to_string(available) + "题";
}

// A uniform sample without replacement in the sample's own order (a partial Fisher-Yates shuffle).
Pool sample(const Pool& pool, std::size_t count, const PaperRandom& random, const std::string& label)
{
    if (pool.size() < count)
        throw PaperDrawError(shortage(label, count, pool.size()));
    Pool items;
    for (const std::size_t position : detail::sample_positions(pool.size(), count, random))
        items.push_back(pool[position]);
    return items;
}

// The index given to record_id counts the skipped records too, which keeps fallback ids the same
// with and without a filter.
Pool ids_of(const Value::Items& records, const std::function<bool(const Value&)>& keep = {})
{
    Pool ids;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (!keep || keep(records[i]))
            ids.push_back(record_id(records[i], i));
    }
    return ids;
}

// Groups follow the place in the bank: positions 0, 3, 6 go to the first group, 1, 4, 7 to the
// second. Seven records give groups of 3, 2 and 2, so inserting a record in the middle of the bank
// regroups those after it.
std::vector<Pool> position_groups(const Value::Items& basic)
{
    std::vector<Pool> groups(3);
    for (std::size_t i = 0; i < basic.size(); ++i)
        groups[i % 3].push_back(record_id(basic[i], i));
    return groups;
}

std::function<bool(const Value&)> scored(double points)
{
    return [points](const Value& record) { return detail::number_of(record.get("score")) == points; };
}

// The point is captured by value, so the filter does not depend on the lifetime of the argument.
// Unusable records are left out here, before the quota is tested against the pool.
std::function<bool(const Value&)> choice_of(const std::string& point)
{
    return [point](const Value& record) {
        return detail::usable_choice(record) && detail::text_member(record, "knowledge_point") == point;
    };
}

void append(Pool& target, const Pool& items)
{
    target.insert(target.end(), items.begin(), items.end());
}

// The order of the parts is fixed because standard_points derives a question's worth from its
// position. The list is rebuilt from empty, so a second call does not double it.
void finish(PythonPaperDraw& draw)
{
    draw.question_ids.clear();
    for (const Pool* part : {&draw.choice_ids, &draw.basic_ids, &draw.simple_ids, &draw.comprehensive_ids})
        append(draw.question_ids, *part);
}

// Ids can collide across sections: two records without an internal_id that each stand first in
// their list both become "0".
bool distinct(const Pool& ids)
{
    return std::set<std::string>(ids.begin(), ids.end()).size() == ids.size();
}

// Draws each knowledge point's quota from its own pool, so one short pool fails the draw even if
// the bank has plenty of other choice questions.
PythonPaperDraw standard_draw(const Value& bank, const PaperRandom& random)
{
    PythonPaperDraw draw;
    const Value::Items& choices = bank_list(bank, "choice_questions");
    for (const auto& quota : detail::CHOICE_QUOTAS) {
        const Pool pool = ids_of(choices, choice_of(quota.knowledge_point));
        append(draw.choice_ids, sample(pool, static_cast<std::size_t>(quota.count), random,
                                       std::string("选择题/") + quota.knowledge_point));
    }
    const Value::Items& basic = bank_list(bank, "basic_operation_questions");
    // With three records each position group holds at least one, so the single draws below cannot
    // meet an empty group.
    if (basic.size() < 3)
        throw PaperDrawError("基本操作题题库数量不足");
    const std::vector<Pool> groups = position_groups(basic);
    for (std::size_t g = 0; g < 3; ++g)
        append(draw.basic_ids, sample(groups[g], 1, random, "基本操作题/" + std::to_string(g + 1) + "+3n"));
    const Value::Items& simple = bank_list(bank, "simple_application_questions");
    // The 10-point question goes first because standard_points gives 10 to position 43 and 15 to
    // position 44.
    append(draw.simple_ids, sample(ids_of(simple, scored(10)), 1, random, "简单应用题/10分"));
    append(draw.simple_ids, sample(ids_of(simple, scored(15)), 1, random, "简单应用题/15分"));
    const Value::Items& comprehensive = bank_list(bank, "comprehensive_application_questions");
    append(draw.comprehensive_ids, sample(ids_of(comprehensive), 1, random, "综合应用题/20分"));
    finish(draw);
    // The expected size is the 40 choice questions plus 3 + 2 + 1. The test also catches a quota
    // table that no longer adds up to 40.
    if (draw.question_ids.size() != 46 || !distinct(draw.question_ids))
        throw PaperDrawError("抽题结果必须包含46个不重复题目");
    return draw;
}

} // namespace

namespace detail {

// Each group gets the whole part of its proportional share, and the places left go to the largest
// remainders. Sizes 5, 3, 2 with a count of 4 give 2, 1, 0 with remainders 0, 2, 8, so the third
// group takes the last place: 2, 1, 1.
std::vector<std::int64_t> largest_remainder_quotas(const std::vector<std::int64_t>& sizes, std::int64_t count,
                                                   const std::string& label)
{
    const std::int64_t total = std::accumulate(sizes.begin(), sizes.end(), std::int64_t{0});
    // Once count is no more than total, no quota can exceed its group's size, so the sampling in
    // proportional does not run short in one group while another has records to spare.
    if (total < count)
        throw PaperDrawError(shortage(label, static_cast<std::size_t>(count), static_cast<std::size_t>(total)));
    std::vector<std::int64_t> quotas(sizes.size(), 0);
    std::vector<std::size_t> order(sizes.size());
    std::iota(order.begin(), order.end(), 0);
    std::int64_t given = 0;
    // The test on total prevents a division by zero when the groups are all empty and count is 0.
    for (std::size_t i = 0; i < sizes.size() && total > 0; ++i) {
        quotas[i] = count * sizes[i] / total;
        given += quotas[i];
    }
    if (total > 0) {
        // A stable sort gives ties to the earlier group, so the quotas depend only on the sizes
        // and their order: sizes 1, 1 with a count of 1 give 1, 0.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return (count * sizes[a]) % total > (count * sizes[b]) % total;
        });
    }
    // Rounding down loses less than one place per group, so one pass with at most one extra each
    // is enough.
    for (std::size_t k = 0; given < count && k < order.size(); ++k, ++given)
        ++quotas[order[k]];
    return quotas;
}

} // namespace detail

namespace {

Pool proportional(const std::vector<Pool>& groups, std::int64_t count, const PaperRandom& random,
                  const std::string& label)
{
    std::vector<std::int64_t> sizes;
    for (const Pool& group : groups)
        sizes.push_back(static_cast<std::int64_t>(group.size()));
    const std::vector<std::int64_t> quotas = detail::largest_remainder_quotas(sizes, count, label);
    Pool drawn;
    for (std::size_t i = 0; i < groups.size(); ++i)
        append(drawn, sample(groups[i], static_cast<std::size_t>(quotas[i]), random, label));
    return drawn;
}

// The points and groups vectors run in parallel, in order of first appearance, which also settles
// ties between remainders. A group is opened before its record is tested, so it may stay empty and
// then gets a quota of 0.
std::vector<Pool> knowledge_groups(const Value::Items& choices)
{
    std::vector<std::string> points;
    std::vector<Pool> groups;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        const std::string point = detail::text_member(choices[i], "knowledge_point");
        auto found = std::find(points.begin(), points.end(), point);
        if (found == points.end()) {
            points.push_back(point);
            groups.emplace_back();
            // push_back may have moved the storage, which makes the old iterator invalid, so it is
            // taken again.
            found = points.end() - 1;
        }
        if (detail::usable_choice(choices[i]))
            groups[static_cast<std::size_t>(found - points.begin())].push_back(record_id(choices[i], i));
    }
    return groups;
}

// Nothing is tested for null here: the configuration must come from python_exam_config, which
// fills in the sections and their counts in table order.
std::int64_t count_of(const Value& config, std::size_t section)
{
    return config.get("sections")->items()[section].get("question_count")->as_int64();
}

PythonPaperDraw configured_draw(const Value& bank, const Value& config, const PaperRandom& random)
{
    PythonPaperDraw draw;
    draw.choice_ids = proportional(knowledge_groups(bank_list(bank, "choice_questions")), count_of(config, 0),
                                   random, "选择题");
    draw.basic_ids = proportional(position_groups(bank_list(bank, "basic_operation_questions")),
                                  count_of(config, 1), random, "基本操作题");
    const Value::Items& simple = bank_list(bank, "simple_application_questions");
    const std::int64_t n = count_of(config, 2);
    // The 10-point pool gets the odd question: n = 3 takes two tens and one fifteen.
    const Pool tens = sample(ids_of(simple, scored(10)), static_cast<std::size_t>((n + 1) / 2), random, "简单应用题/10分");
    const Pool fifteens = sample(ids_of(simple, scored(15)), static_cast<std::size_t>(n / 2), random, "简单应用题/15分");
    // Even places take a ten and odd places a fifteen, so n = 3 reads 10, 15, 10, the 35 points
    // that python_section_points counts.
    for (std::int64_t k = 0; k < n; ++k)
        draw.simple_ids.push_back(k % 2 == 0 ? tens[static_cast<std::size_t>(k / 2)] : fifteens[static_cast<std::size_t>(k / 2)]);
    draw.comprehensive_ids = sample(ids_of(bank_list(bank, "comprehensive_application_questions")),
                                    static_cast<std::size_t>(count_of(config, 3)), random, "综合应用题");
    finish(draw);
    if (!distinct(draw.question_ids))
        throw PaperDrawError("抽题结果包含重复题目，题库题号须唯一");
    return draw;
}

// A configuration that spells out the standard counts is still drawn by knowledge-point quotas,
// not by proportion.
bool standard_counts(const Value& config)
{
    return count_of(config, 0) == 40 && count_of(config, 1) == 3 && count_of(config, 2) == 2 &&
           count_of(config, 3) == 1;
}

} // namespace

// A null configuration skips normalisation and goes straight to the standard draw. Any other value
// is normalised first, so a bad configuration throws before a question is drawn.
PythonPaperDraw draw_mock_exam(const Value& catalog, const PaperRandom& random, const Value& config)
{
    const PaperRandom source = random ? random : system_random();
    const Value& bank = detail::python_bank(catalog);
    if (config.is_null())
        return standard_draw(bank, source);
    const Value normalised = python_exam_config(config);
    return standard_counts(normalised) ? standard_draw(bank, source) : configured_draw(bank, normalised, source);
}

} // namespace zedo::mock_exam
