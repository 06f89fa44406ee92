/*
 * Exercises a basic-operation session on real files: extraction builds the candidate folder from
 * the record's entries, scoring compares the folder with the rules, and the full-score answer
 * changes the folder to meet them. Most tests build a record from small JSON texts and reuse the
 * same starting entries. File attributes are read straight from the file system, independently of
 * the session's own scoring. Checks that need a cleared archive bit are left out under Wine.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string_view>

#include "bank_fixture.h"
#include "base/errors.h"
#include "base/text.h"
#include "internet_tools/entry_operations.h"
#include "internet_tools/wps_basic_operation_session.h"
#include "platform/dos_attributes.h"
#include "support/temp_dir.h"
#include "support/wine.h"

namespace zedo::internet_tools {
namespace {

namespace fs = std::filesystem;
namespace dos = platform::dos;
using base::Value;
using namespace testing;

// Five rules: one per attribute kind plus an existence check and a rule with an empty conditions list.
Value question_with(const std::string& rules_json, const std::string& entries_json = "[]")
{
    // The 7 gives these sessions their folder name, question_007; 907 does not appear in the path.
    Value record = basic_record(7, 907);
    record.as_map().set("scoring_rules", parse(rules_json));
    record.as_map().set("initial_entries", parse(entries_json));
    return record;
}

// Chosen for path edge cases: AB.txt shares its first letter with folder A without lying in it,
// and keep is created only as the parent of plain.txt, written with a backslash. An entry without
// a kind is a file.
const char* kEntries = R"([
    {"path": "A", "kind": "directory"},
    {"path": "A/b.txt", "content": "第一行\n"},
    {"path": "AB.txt", "content": "ab", "hidden": true, "readonly": true},
    {"path": "keep\\plain.txt", "archive": false}
])";

std::uint32_t attributes(const fs::path& path)
{
    return platform::DosAttributes().get(path);
}

class BasicSession : public ::testing::Test {
protected:
    zedo::testing::TempDir dir;
};

TEST_F(BasicSession, ExtractBuildsEntriesWithContentAndFlags)
{
    WpsBasicOperationSession session(dir / "work", question_with("[]", kEntries));
    const fs::path folder = session.extract_resources();
    // The session resolves its work root, so the expected path must be made canonical as well;
    // otherwise the comparison fails when the temporary directory is reached through a link.
    EXPECT_EQ(folder, fs::canonical(dir.path()) / "work" / "question_007" / fs::path(u8"考生文件夹"));
    EXPECT_EQ(read_text(folder / "A" / "b.txt"), "第一行\n");
    EXPECT_EQ(attributes(folder / "AB.txt") & (dos::kHidden | dos::kReadOnly), dos::kHidden | dos::kReadOnly);
    if (zedo::testing::running_under_wine()) {
        std::cout << "not checked under Wine, the cleared archive bit: " << zedo::testing::WINE_ARCHIVE_BIT << "\n";
    } else {
        EXPECT_EQ(attributes(folder / "keep" / "plain.txt") & dos::kArchive, 0u);
    }
    // The archive bit is set unless the record turns it off.
    EXPECT_NE(attributes(folder / "A" / "b.txt") & dos::kArchive, 0u);

    // Leftover work, read-only and hidden files included, is wiped by the next extraction.
    write_text(folder / "A" / "extra.txt", "x");
    // Windows can refuse to delete read-only entries, so the wipe has to cope with the flag on a
    // file and on the folder around it.
    set_attribute(folder / "A" / "extra.txt", dos::kReadOnly, true);
    set_attribute(folder / "A", dos::kReadOnly, true);
    session.extract_resources();
    EXPECT_FALSE(fs::exists(folder / "A" / "extra.txt"));
    EXPECT_TRUE(fs::exists(folder / "AB.txt"));
}

TEST_F(BasicSession, RecordWithoutEntriesStartsEmpty)
{
    Value record = basic_record(1, 1);
    WpsBasicOperationSession session(dir / "work", record);
    // Extraction still creates the candidate folder when there is nothing to put in it; is_empty
    // would throw on a missing path.
    EXPECT_TRUE(fs::is_empty(session.extract_resources()));
    EXPECT_EQ(session.question_root().filename(), "question_001");
}

TEST_F(BasicSession, ConditionsFollowTheirKinds)
{
    struct Case {
        const char* condition;
        bool holds;
    };
    // An attribute condition on a missing entry fails even with require false, whereas "exists"
    // with require false holds. For "shortcut" an existing file is enough, whatever its extension,
    // and a folder is not one. "exists" expects a file unless entry_kind says directory, so plain
    // A fails. A name starting with a dot counts as hidden.
    const Case cases[] = {
        {R"({"path": "missing.txt", "kind": "hidden", "require": false})", false},
        {R"({"path": "missing.txt", "kind": "mystery"})", false},
        {R"({"path": "A", "kind": "shortcut", "require": false})", true},
        {R"({"path": "A/b.txt", "kind": "shortcut"})", true},
        {R"({"path": "A", "kind": "exists"})", false},
        {R"({"path": "A\\", "kind": "exists", "entry_kind": "directory"})", true},
        {R"({"path": "gone", "kind": "exists", "require": false})", true},
        {R"({"path": "AB.txt", "kind": "hidden"})", true},
        {R"({"path": "AB.txt", "kind": "readonly"})", true},
        {R"({"path": "A/b.txt", "kind": "readonly", "require": false})", true},
        {R"({"path": "A/b.txt", "kind": "archive"})", true},
        {R"({"path": "keep/plain.txt", "kind": "archive", "require": false})", true},
        {R"({"path": ".dot", "kind": "hidden"})", true},
    };
    for (const Case& c : cases) {
        if (zedo::testing::running_under_wine() &&
            std::string_view(c.condition).find("plain.txt") != std::string_view::npos) {
            std::cout << "skipped under Wine: " << c.condition << ": " << zedo::testing::WINE_ARCHIVE_BIT << "\n";
            continue;
        }
        Value rule = parse(c.condition);
        // One rule carries all 10 points, so the score is 10 when the condition holds and 0 when
        // it does not.
        rule.as_map().set("points", Value(10));
        WpsBasicOperationSession session(dir / "work",
                                         question_with(base::concat("[", base::json::dumps_canonical(rule), "]"), kEntries));
        const fs::path folder = session.extract_resources();
        // Written after extraction, because extraction clears the folder, and before scoring,
        // which has to find it.
        write_text(folder / ".dot", "");
        EXPECT_EQ(session.score().get("score")->as_int64(), c.holds ? 10 : 0) << c.condition;
    }
}

TEST_F(BasicSession, ScoreRowsCarryDisplayTextsAndConditionLists)
{
    // Only the first rule earns points: 4 + 0 + 0 = 4 out of 4 + 3 + 3 = 10. An empty conditions
    // list is no automatic pass; A/b.txt is not read-only, so the second rule gets nothing.
    WpsBasicOperationSession session(dir / "work", question_with(R"([
        {"points": 4, "conditions": [{"path": "AB.txt", "kind": "hidden"}, {"path": "A", "kind": "exists",
         "entry_kind": "directory"}], "requirement": "隐藏 AB.txt"},
        {"points": 3, "conditions": [], "path": "A/b.txt", "kind": "readonly"},
        {"points": 3, "conditions": [{"path": "AB.txt", "kind": "readonly", "require": false},
         {"path": "..\\x", "kind": "exists"}]}
    ])",
                                                                 kEntries));
    session.extract_resources();
    const Value result = session.score();
    EXPECT_EQ(result.get("score")->as_int64(), 4);
    EXPECT_EQ(result.get("max_score")->as_int64(), 10);
    // A row's points are those earned, not those on offer. The answer texts describe the rule as a
    // whole: two conditions that both hold give a single "true".
    const Value& first = result.get("rows")->items()[0];
    EXPECT_EQ(first.get("ordinal")->as_int64(), 1);
    EXPECT_EQ(first.get("points")->as_int64(), 4);
    EXPECT_EQ(first.get("logic")->as_text(), "单一");
    EXPECT_EQ(first.get("knowledge_point")->as_text(), "Windows 文件和文件夹操作");
    EXPECT_EQ(first.get("requirement")->as_text(), "隐藏 AB.txt");
    EXPECT_EQ(first.get("standard_answer")->as_text(), "等于：true");
    EXPECT_EQ(first.get("candidate_answer")->as_text(), "true");
    const Value& second = result.get("rows")->items()[1];
    EXPECT_EQ(second.get("points")->as_int64(), 0);
    EXPECT_FALSE(second.get("correct")->as_bool());
    // The third rule stops at its first failing condition, so its unsafe second path is never looked at.
    EXPECT_EQ(result.get("rows")->items()[2].get("candidate_answer")->as_text(), "false");
}

TEST_F(BasicSession, UnsafePathsFailTheWholeScoring)
{
    // Covers a parent step, a drive, a rooted path, an empty path, a climb in the middle and a
    // network path. In "a/../../b" the first .. only returns to the candidate folder; the second
    // leaves it. Such a path raises an error instead of costing the rule its points.
    for (const char* path : {"..\\x", "C:\\x", "\\x", "", "a/../../b", "//server/share/x"}) {
        Value rule = parse(R"({"points": 10, "kind": "exists"})");
        rule.as_map().set("path", Value(path));
        WpsBasicOperationSession session(dir / "work", question_with("[" + base::json::dumps_canonical(rule) + "]"));
        session.extract_resources();
        EXPECT_THROW(session.score(), base::ValueError) << path;
    }
}

TEST_F(BasicSession, CopyOriginalEntriesChoosesFoldersAndIgnoresCase)
{
    WpsBasicOperationSession session(dir / "work", question_with("[]", kEntries));
    const fs::path folder = session.extract_resources();
    remove_entry(folder / "A");
    remove_entry(folder / "AB.txt");
    const std::vector<std::string> restored = session.copy_original_entries({"a"});
    ASSERT_EQ(restored.size(), 2u);
    EXPECT_TRUE(fs::is_regular_file(folder / "A" / "b.txt"));
    EXPECT_FALSE(fs::exists(folder / "AB.txt"));

    // An existing file keeps its content but gets the record's flags back.
    write_text(folder / "A" / "b.txt", "changed");
    set_attribute(folder / "A" / "b.txt", dos::kHidden, true);
    // Letter case and the kind of slash make no difference to the returned list.
    EXPECT_EQ(session.copy_original_entries({"a/B.TXT"}), session.copy_original_entries({"A\\b.txt"}));
    // Part of a file name selects nothing.
    EXPECT_EQ(session.copy_original_entries({"A/b"}).size(), 0u);
    EXPECT_EQ(read_text(folder / "A" / "b.txt"), "changed");
    EXPECT_EQ(attributes(folder / "A" / "b.txt") & dos::kHidden, 0u);
    EXPECT_EQ(session.original_entries().items().size(), 4u);
}

TEST_F(BasicSession, FullScoreAnswerAppliesConditionsInOrder)
{
    // The rules cover nested folders, removal, and files the record lacks, such as link.lnk and
    // flag.txt, which have to be created before they can be scored or flagged.
    const char* rules = R"([
        {"points": 2, "path": "new\\deep", "kind": "exists", "entry_kind": "directory"},
        {"points": 2, "path": "AB.txt", "kind": "exists", "require": false},
        {"points": 2, "path": "link.lnk", "kind": "shortcut"},
        {"points": 2, "path": "flag.txt", "kind": "readonly"},
        {"points": 2, "conditions": [{"path": "A/b.txt", "kind": "hidden"}, {"path": "A/b.txt", "kind": "exists"}]}
    ])";
    WpsBasicOperationSession session(dir / "work", question_with(rules, kEntries));
    const fs::path folder = session.apply_full_score_answer();
    EXPECT_TRUE(fs::is_directory(folder / "new" / "deep"));
    EXPECT_FALSE(fs::exists(folder / "AB.txt"));
    EXPECT_NE(attributes(folder / "flag.txt") & dos::kReadOnly, 0u);
    // The "exists" condition after "hidden" recreated the entry without flags: hidden is cleared again.
    EXPECT_EQ(attributes(folder / "A" / "b.txt") & dos::kHidden, 0u);
    // Four of the five two-point rules hold. The last loses its hidden flag to its own second
    // condition, so the score is 8.
    EXPECT_EQ(session.score().get("score")->as_int64(), 8);

    WpsBasicOperationSession bad(dir / "work2", question_with(R"([{"points": 10, "path": "x", "kind": "odd"}])"));
    // Caught by hand to compare the message; ADD_FAILURE catches the case where nothing is thrown.
    try {
        bad.apply_full_score_answer();
        ADD_FAILURE() << "unknown kind accepted";
    } catch (const base::ValueError& error) {
        EXPECT_STREQ(error.what(), "unknown answer condition: odd");
    }
    // The entry is created before its kind is looked at, so x remains after the error and the
    // failed call is not undone.
    EXPECT_TRUE(fs::exists(bad.candidate_folder() / "x"));
}

TEST_F(BasicSession, FlagsSetOnAReadOnlyFileStick)
{
    // The file gets its stored attributes while writable, is then made read-only, and is flagged afterwards.
    // An ordinary user (not root) cannot change the extended attribute of a read-only file, so the flags must
    // be written before the read-only bit; run as an ordinary user this test fails when they are not.
    const char* rules = R"([
        {"points": 5, "path": "AB.txt", "kind": "readonly"},
        {"points": 5, "conditions": [{"path": "AB.txt", "kind": "archive", "require": false},
                                     {"path": "AB.txt", "kind": "hidden"}]}
    ])";
    // The second rule depends on clearing the archive bit, so under Wine the whole test is
    // skipped, not just one check.
    if (zedo::testing::running_under_wine()) {
        GTEST_SKIP() << zedo::testing::WINE_ARCHIVE_BIT;
    }
    WpsBasicOperationSession session(dir / "work", question_with(rules, R"([{"path": "AB.txt"}])"));
    session.apply_full_score_answer();
    // Masking all three bits also demands that archive is clear, and shows that setting hidden
    // later does not undo read-only.
    EXPECT_EQ(attributes(session.candidate_folder() / "AB.txt") & (dos::kHidden | dos::kReadOnly | dos::kArchive),
              dos::kHidden | dos::kReadOnly);
    EXPECT_EQ(session.score().get("score")->as_int64(), 10);
}

TEST_F(BasicSession, RefusesAQuestionRootThatLeavesTheWorkRoot)
{
    // question_007 is a link to a folder outside the work root. Extraction wipes old content, so
    // it must resolve the path and refuse before deleting; keep.txt shows that nothing behind the
    // link was touched.
    fs::create_directories(dir / "work");
    fs::create_directories(dir / "elsewhere");
    write_text(dir / "elsewhere" / "keep.txt", "keep");
    // Has to stand before the link is made, since not every system lets the test create one.
    ZEDO_REQUIRE_SYMLINKS();
    zedo::testing::make_symlink(dir / "elsewhere", dir / "work" / "question_007");
    WpsBasicOperationSession session(dir / "work", question_with("[]", kEntries));
    EXPECT_THROW(session.extract_resources(), base::ValueError);
    EXPECT_TRUE(fs::exists(dir / "elsewhere" / "keep.txt"));
}

} // namespace
} // namespace zedo::internet_tools
