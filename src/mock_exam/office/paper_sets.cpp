// Level 1 papers composed of numbered sets: each ready section's accepted records are cut into consecutive
// sets of the section's count.

#include "base/errors.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/office/paper.h"
#include "mock_exam/office/paper_detail.h"
#include "shell/catalog_store.h"

namespace zedo::mock_exam {
namespace {

// Composes a paper from one set number per section, and tells how many sets each section offers.
// Both public functions validate the profile before they read a bank, and both divide the accepted
// records by the section's question count, so the count offered is also the highest number
// accepted. A set is a fixed slice in bank order, which means that a change in the accepted
// records can change what a number stands for. The chosen slices and their numbers go to
// `build_wps_paper_snapshot` together.
Value default_config()
{
    Value catalog = shell::load_catalog();
    return load_mock_exam_config(catalog, "14");
}

// Whole-number division drops an incomplete last set: 47 records at 20 questions give 2 sets, and
// the last 7 records belong to none. The validated profile has positive counts, so the divisor is
// not zero.
std::int64_t set_count(const Value& section, const OfficeLoaders& loaders)
{
    if (detail::pending_section(section))
        return 1;
    const auto records = static_cast<std::int64_t>(detail::accepted_records(section, loaders).size());
    return records / section.get("question_count")->as_int64();
}

std::int64_t chosen_set(const Value& selections, const std::string& code, std::int64_t sets)
{
    const Value* value = selections.get(code);
    const std::optional<std::int64_t> number =
        value != nullptr && value->is_int() ? value->small_int() : std::optional<std::int64_t>();
    // With fewer records than one set needs, `sets` is 0 and every number is refused.
    if (!number || *number < 1 || *number > sets)
        throw base::ValueError(code + "套号必须在1至" + std::to_string(sets) + "之间");
    return *number;
}

} // namespace

Value wps_custom_set_counts(const std::optional<OfficeLoaders>& loaders, const Value& config)
{
    const Value effective = config.is_null() ? default_config() : config;
    const OfficeLoaders sources = loaders ? *loaders : default_office_loaders();
    const ExamProfile profile = validate_office_exam_profile(effective);
    base::Map counts;
    for (const Value& section : profile.sections.items())
        counts.set(section.get("code")->as_text(), set_count(section, sources));
    return Value(std::move(counts));
}

Value build_wps_custom_paper(const Value& config, const Value& selections, const std::optional<OfficeLoaders>& loaders)
{
    const OfficeLoaders sources = loaders ? *loaders : default_office_loaders();
    const ExamProfile profile = validate_office_exam_profile(config);
    if (!selections.is_map())
        throw base::ValueError("指定套号格式无效");
    // The size test refuses an extra code, and the lookups refuse a missing or misspelled one.
    bool exact = selections.as_map().size() == profile.sections.items().size();
    for (const Value& section : profile.sections.items())
        exact = exact && selections.get(section.get("code")->as_text()) != nullptr;
    if (!exact)
        throw base::ValueError("必须为六个题型分别指定套号");
    base::Map selected;
    base::Map numbers;
    for (const Value& section : profile.sections.items()) {
        const std::string code = section.get("code")->as_text();
        if (detail::pending_section(section)) {
            // A pending section must still be given set 1. Its number is recorded but no records
            // are, which makes the snapshot fill it with placeholders.
            numbers.set(code, chosen_set(selections, code, 1));
            continue;
        }
        const Value::Items records = detail::accepted_records(section, sources);
        const std::int64_t size = section.get("question_count")->as_int64();
        const std::int64_t number = chosen_set(selections, code, static_cast<std::int64_t>(records.size()) / size);
        Value chosen = Value::list();
        // Set 2 of size 20 takes the records at 20 to 39. `chosen_set` has limited the number to
        // complete sets, so the slice ends within the list.
        for (std::int64_t k = (number - 1) * size; k < number * size; ++k)
            chosen.append(records[static_cast<std::size_t>(k)]);
        selected.set(code, std::move(chosen));
        numbers.set(code, number);
    }
    return build_wps_paper_snapshot(config, Value(std::move(selected)), "custom", Value(std::move(numbers)));
}

} // namespace zedo::mock_exam
