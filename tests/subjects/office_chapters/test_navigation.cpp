/*
 * Builds a fixed bank, keeps the records of one section, and checks two consumers of that ordered
 * list. One is a stateful cursor that walks, searches and jumps through categories. The other is a
 * function that turns records, answer states and marks into a grouped question list. Both rely on
 * records arriving grouped by category and numbered from 1 inside each one. The tests therefore
 * also damage that order on purpose and compare the exact message of the check that fires.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/json.h"
#include "chapter_bank_fixture.h"
#include "subjects/office_chapters/bank.h"
#include "subjects/office_chapters/navigation.h"
#include "subjects/office_chapters/picker.h"

using zedo::base::Value;
using zedo::base::json::dumps_canonical;
using zedo::base::json::parse;
using namespace zedo::subjects;

namespace {

// The Writer section of a generated schema-1 bank: 开始 (35), 页面布局 (11), 插入 (26).
Value writer_records() {
    // The result holds 35 + 11 + 26 = 72 records in bank order. The tests below turn list
    // positions into ids, so position 46 is WPSWORD-CH047, the first record of 插入.
    Value records = Value::list();
    // The bank needs a name of its own: the loop walks a list inside it, and a temporary would be
    // destroyed before the first pass.
    const Value bank = zedo::testing::chapter_bank(1);
    for (const auto& record : bank.get("questions")->items()) {
        if (record.get("section_code")->as_text() == "wps_word") {
            records.append(record);
        }
    }
    return records;
}

// Turns an exception into its text so that a test can compare the exact message. A call that does
// not throw yields "no error", which then shows up in the failed comparison.
std::string failure_of(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no error";
}

std::string id_of(const Value& record) {
    return record.get("id")->as_text();
}

} // namespace

TEST(WpsChapterNavigation, MovesWithinTheActiveCategory) {
    // The injected random source gets the number of choices and returns the last valid index,
    // which makes random() predictable.
    WpsChapterNavigation navigation(writer_records(), [](std::size_t bound) { return bound - 1; });
    EXPECT_EQ(navigation.category_labels(), (std::vector<std::string>{"开始 (35)", "页面布局 (11)", "插入 (26)"}));
    // At index 0 there is nothing before the record, so previous() reports false and does not wrap
    // round to the end.
    EXPECT_FALSE(navigation.previous());
    navigation.set_local_index(7);
    // 插入 follows 35 + 11 = 46 records, so its first record is number 47. It has not been visited
    // yet and starts at local index 0.
    EXPECT_EQ(id_of(navigation.select_category(Value("插入"))), "WPSWORD-CH047");
    EXPECT_EQ(id_of(navigation.random()), "WPSWORD-CH072"); // the source draws the last index
    EXPECT_FALSE(navigation.next());
    // The refused next() left the cursor on the last of the 26 records, index 25.
    EXPECT_EQ(navigation.local_index(), 25);
    // A category can be chosen by position as well as by label. Local index 7 is the eighth
    // record, hence CH008.
    EXPECT_EQ(id_of(navigation.select_category(Value(0))), "WPSWORD-CH008"); // index 7 was kept for 开始
    EXPECT_TRUE(navigation.next());
    EXPECT_EQ(id_of(navigation.current_record()), "WPSWORD-CH009");
    EXPECT_EQ(navigation.active_records().items().size(), 35u);

    // With three categories, position 3 is one past the end. A boolean is refused as a type and
    // not read as position 1, and an unknown label is a key error.
    EXPECT_THROW(navigation.select_category(Value(3)), ChapterIndexError);
    EXPECT_THROW(navigation.select_category(Value(true)), ChapterTypeError);
    EXPECT_THROW(navigation.select_category(Value("设计")), zedo::base::KeyError);
    // Setting the index does not check its range; the error appears when the record is read.
    navigation.set_local_index(99);
    EXPECT_THROW(navigation.current_record(), ChapterIndexError);
}

TEST(WpsChapterNavigation, SearchAndJumpAcrossCategories) {
    Value records = writer_records();
    // Positions count from 0, so these edits land on CH041 and CH061. One changes the prompt and
    // the other the topic, to show that search looks at both fields.
    records.items()[40].as_map()["prompt"] = Value("设置 Page Border 颜色");
    records.items()[60].as_map()["topic"] = Value("page 边框");
    WpsChapterNavigation navigation(records);
    // Letter case and the doubled space do not prevent the match. CH061 contains "page" but not
    // "border", so it stays out here and joins in for the shorter query below.
    const Value found = navigation.search(Value("PAGE  border"));
    ASSERT_EQ(found.items().size(), 1u);
    EXPECT_EQ(id_of(found.items()[0]), "WPSWORD-CH041");
    EXPECT_EQ(navigation.search(Value("page")).items().size(), 2u);
    EXPECT_EQ(navigation.search(Value("1061")).items().size(), 1u); // by internal id
    // A blank or null query finds nothing; it does not list the whole bank.
    EXPECT_TRUE(navigation.search(Value("   ")).items().empty());
    EXPECT_TRUE(navigation.search(Value()).items().empty());
    // Jumping by id also moves the active category and the local index. CH050 is the fourth record
    // after the first 46, so its local index is 3.
    EXPECT_EQ(id_of(navigation.select_record("WPSWORD-CH050")), "WPSWORD-CH050");
    EXPECT_EQ(navigation.active_category(), "插入");
    EXPECT_EQ(navigation.local_index(), 3);
    EXPECT_THROW(navigation.select_record("WPSWORD-CH999"), zedo::base::KeyError);
}

TEST(WpsChapterNavigation, RecordsMustBeOrderedByCategory) {
    // Each change breaks one rule of a valid list, and the message shows which check noticed.
    // Swapping positions 34 and 40, for example, puts a 页面布局 record with category index 6 where 开始
    // should have its 35th.
    const std::vector<std::pair<std::function<void(Value&)>, const char*>> cases = {
        {[](Value& r) { r.items().clear(); }, "WPS chapter navigation requires at least one record"},
        {[](Value& r) { r.items()[1].as_map()["id"] = Value("WPSWORD-CH001"); }, "WPS chapter question ids must be unique"},
        {[](Value& r) { r.items()[1].as_map()["category"] = Value(""); }, "WPS chapter category is required"},
        {[](Value& r) { std::swap(r.items()[34], r.items()[40]); }, "WPS chapter category indices must be consecutive"},
        {[](Value& r) {
             // Moves the first 开始 record behind the last 插入 record. The numbering is then repaired
             // on both sides, 1 for the moved record and 1 to 34 for those left, so that the
             // consecutive-index check passes and the split category itself is what gets refused.
             Value moved = r.items()[0];
             r.items().erase(r.items().begin());
             moved.as_map()["category_index"] = Value(1);
             r.items().push_back(moved);
             for (std::size_t i = 0; i < 34; ++i) {
                 r.items()[i].as_map()["category_index"] = Value(i + 1);
             }
         },
         "WPS chapter categories must be contiguous"},
    };
    for (const auto& [change, message] : cases) {
        // A fresh list for each case keeps one change from leaking into the next.
        Value records = writer_records();
        change(records);
        EXPECT_EQ(failure_of([&] { WpsChapterNavigation navigation(records); }), message);
    }
}

TEST(WpsChapterPicker, ReferenceRangesCoverEveryCategory) {
    for (const auto& [section, categories] : SECTION_CATEGORIES()) {
        for (const auto& [category, count] : categories) {
            // The null check must stop the test before the pointer is used. The end of the last
            // range has to equal the category's record count, or the final questions would have no
            // topic.
            const auto* ranges = reference_topic_ranges(section, category);
            ASSERT_NE(ranges, nullptr) << section << " " << category;
            EXPECT_EQ(ranges->back().last, count) << section << " " << category;
        }
    }
    EXPECT_EQ(reference_topic_ranges("ms_spreadsheet", "公式与函数")->back().last, 53u);
}

TEST(WpsChapterPicker, GroupsNumbersUnderTopics) {
    Value records = writer_records();
    // Positions 35 to 45 are the 11 records of 页面布局; the end iterator at 46 is excluded.
    Value layout = Value::list(std::vector<Value>(records.items().begin() + 35, records.items().begin() + 46));
    // One state per record in the same order: questions 1 and 3 are correct, 2 and 11 wrong, and
    // the rest count as neither.
    Value states = parse(R"(["correct", "wrong", "correct", "none", "none", "none", "none", "none", "none", "none", "wrong"])");
    // Marks are given by internal id, not by list position. These two belong to the first two
    // records of the category.
    const Value marked = parse(R"([1036, 1037])");
    const Value model = build_chapter_picker_model("wps_word", "页面布局", layout, states, marked, 2);
    EXPECT_EQ(model.get("total")->as_int64(), 11);
    EXPECT_EQ(model.get("correct")->as_int64(), 2);
    EXPECT_EQ(model.get("wrong")->as_int64(), 2);
    EXPECT_EQ(model.get("marked")->as_int64(), 2);
    EXPECT_EQ(model.get("selected_index")->as_int64(), 2);
    const Value& groups = *model.get("groups");
    ASSERT_EQ(groups.items().size(), 4u);
    EXPECT_EQ(groups.items()[2].get("topic")->as_text(), "页面边框");
    const Value& first = groups.items()[0].get("items")->items()[0];
    EXPECT_EQ(first.get("number")->as_int64(), 1);
    EXPECT_EQ(first.get("state")->as_text(), "correct");
    // A mark replaces the answer state in what is displayed, while the state itself is kept.
    // Question 3 has no mark, so it displays its own state.
    EXPECT_EQ(first.get("display_state")->as_text(), "marked");
    EXPECT_EQ(groups.items()[0].get("items")->items()[2].get("display_state")->as_text(), "correct");

    EXPECT_EQ(failure_of([&] { build_chapter_picker_model("wps_word", "页面布局", layout, parse("[]")); }),
              "Office chapter picker records and states must align");
    // Indices run from 0 to 10 here, so 11 is the first one out of range.
    EXPECT_THROW(build_chapter_picker_model("wps_word", "页面布局", layout, states, Value(), 11), ChapterIndexError);
    EXPECT_EQ(failure_of([&] { build_chapter_picker_model("wps_word", "设计", layout, states); }),
              "unknown Office chapter picker category");
    // Records and states are shortened together. Otherwise the alignment check would fire first
    // and the check on the topic ranges would not be reached.
    Value short_layout = layout;
    short_layout.items().pop_back();
    Value short_states = states;
    short_states.items().pop_back();
    EXPECT_EQ(failure_of([&] { build_chapter_picker_model("wps_word", "页面布局", short_layout, short_states); }),
              "Office chapter picker topic ranges must cover the category");
}

TEST(WpsChapterPicker, RecordProfilesFormTheirOwnTopics) {
    Value records = Value::list();
    for (const char* topic : {"A", "A", "B", "A"}) {
        // Taken before the append, so the numbering runs from 1 to 4.
        const std::size_t index = records.items().size() + 1;
        Value record = zedo::testing::chapter_record("wps_word", "开始", index, 4, index, 2);
        record.as_map()["reference_picker"].as_map()["topic"] = Value(topic);
        records.append(record);
    }
    const Value states = parse(R"(["none", "none", "none", "none"])");
    const Value model = build_chapter_picker_model("wps_word", "开始", records, states);
    // Writes each group as topic plus size. Neighbouring records with the same topic join, but the
    // later A does not go back to the first group, which gives A2B1A1 and not A3B1.
    std::string layout;
    for (const auto& group : model.get("groups")->items()) {
        layout += group.get("topic")->as_text() + std::to_string(group.get("items")->items().size());
    }
    EXPECT_EQ(layout, "A2B1A1");
    Value mixed = records;
    // One record without a profile among three that have one is refused; there is no partial
    // fallback to the reference ranges.
    mixed.items()[1].as_map().erase(Value("reference_picker"));
    EXPECT_EQ(failure_of([&] { build_chapter_picker_model("wps_word", "开始", mixed, states); }),
              "WPS chapter reference picker profiles must not be mixed");
    Value miscounted = records;
    // The last record claims 5 records in a category that has 4.
    miscounted.items()[3].as_map()["reference_picker"].as_map()["category_count"] = Value(5);
    EXPECT_EQ(failure_of([&] { build_chapter_picker_model("wps_word", "开始", miscounted, states); }),
              "WPS chapter reference picker category count differs");
    EXPECT_EQ(failure_of([&] { build_chapter_picker_model("wps_word", "插入", records, states); }),
              "WPS chapter reference picker record identity/order differs");
}
