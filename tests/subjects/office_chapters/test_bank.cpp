/*
 * Checks the validator and loader of WPS chapter banks by taking a valid generated bank, changing
 * it slightly and comparing the exact error text. Most cases go through `validation_failure`,
 * which builds a new bank for each call, so changes never carry over between cases. Without a
 * content root only the declared data are checked; with one, material and patch files are read as
 * well. Because the messages are compared literally, the cases also fix which of several possible
 * errors is reported first.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/json.h"
#include "chapter_bank_fixture.h"
#include "subjects/office_chapters/bank.h"
#include "support/temp_dir.h"
#include "support/value_error.h"

using zedo::base::Value;
using zedo::base::json::parse;
using namespace zedo::subjects;
using namespace zedo::testing;

namespace {

namespace fs = std::filesystem;
using Change = std::function<void(Value&)>;

// Adds the key when it is absent, which the cases use to give a record optional fields such as
// `prompt_segments` or `max_hundredths`. A misspelt key would therefore add a field instead of
// failing.
Value& member(Value& map, const char* key) {
    return map.as_map()[key];
}

// `index` counts from 0 through the whole bank, so question 0 is the record whose id ends in
// CH001.
Value& question(Value& bank, std::size_t index) {
    return member(bank, "questions").items()[index];
}

// Gives "no error" when the call succeeds, so accepted and rejected banks can be compared in the
// same way.
std::string failure_of(const std::function<void()>& call) {
    return zedo::testing::value_error_message(call, "no error");
}

// `change` runs before validation and receives the whole bank, not a record. Leaving out `root`
// skips the file checks, so such a case needs no files on disk.
std::string validation_failure(int schema, const Change& change, const std::optional<fs::path>& root = {}) {
    Value bank = chapter_bank(schema);
    change(bank);
    return failure_of([&] { validate_wps_chapter_bank(bank, root); });
}

} // namespace

TEST(WpsChapterBank, BothSchemasLoadWithTheirCounts) {
    EXPECT_EQ(validate_wps_chapter_bank(chapter_bank(1)).items().size(), 231u);
    EXPECT_EQ(validate_wps_chapter_bank(chapter_bank(2)).items().size(), 240u);
    Value short_bank = chapter_bank(1);
    // Relabelling the 231 records of schema 1 as schema 2 leaves the bank nine short of 240. Each
    // record gets a picker so that a missing one cannot be the reported cause.
    member(short_bank, "schema_version") = Value(2);
    for (auto& record : member(short_bank, "questions").items()) {
        // A `category_count` of 1 is wrong for the larger categories, yet the test expects the
        // error about the total, so the total has to be checked before the pickers are compared
        // with their categories.
        member(record, "reference_picker") = parse(R"({"schema_version": 2, "topic": "t", "category_count": 1})");
    }
    EXPECT_EQ(failure_of([&] { validate_wps_chapter_bank(short_bank); }), "WPS chapter bank must contain exactly 240 questions");
    // The boolean `true` must not pass for the integer 1.
    EXPECT_EQ(failure_of([] { validate_wps_chapter_bank(parse(R"({"schema_version": true, "questions": []})")); }),
              "unsupported WPS chapter bank schema");
}

TEST(WpsChapterBank, RecordsAreCheckedInOrder) {
    // Each case breaks a single rule in an otherwise valid bank. Some pin a choice between two
    // messages: a prompt of blanks only counts as missing, not as having outer whitespace. Others
    // rest on units: `max_hundredths` 95 fails because a header of 10 tenths is 100 hundredths,
    // although the row still has its `max_tenths` of 10.
    const std::vector<std::pair<Change, const char*>> cases = {
        {[](Value& b) { member(question(b, 3), "id") = *question(b, 2).get("id"); }, "WPS chapter question ids must be unique"},
        {[](Value& b) { member(question(b, 0), "section_code") = Value("wps_other"); }, "unknown WPS chapter section: wps_other"},
        {[](Value& b) { member(question(b, 0), "prompt") = Value(" 设置 "); }, "chapter prompt cannot have outer whitespace"},
        {[](Value& b) { member(question(b, 0), "prompt") = Value("  "); }, "chapter prompt is required"},
        {[](Value& b) { member(question(b, 1), "internal_id") = Value("7"); }, "chapter internal_id must be an integer"},
        {[](Value& b) { member(question(b, 1), "internal_id") = *question(b, 0).get("internal_id"); },
         "chapter internal_id must be unique within its section"},
        {[](Value& b) { member(question(b, 0), "reference_picker") = parse("{}"); },
         "legacy chapter schema cannot contain reference_picker"},
        {[](Value& b) { member(question(b, 0), "score_tenths") = Value(0); }, "chapter score_tenths must be a positive integer"},
        {[](Value& b) { member(question(b, 0), "scoring_rules") = parse("{}"); }, "chapter scoring_rules must be a list"},
        {[](Value& b) { member(member(question(b, 0), "score_rows").items()[0], "ordinal") = Value(2); },
         "chapter score-row ordinals must be consecutive"},
        {[](Value& b) { member(member(question(b, 0), "score_rows").items()[0], "logic") = Value(1); },
         "chapter score-row logic must be text"},
        {[](Value& b) { member(member(question(b, 0), "score_rows").items()[0], "max_hundredths") = Value(95); },
         "chapter score-row total does not match the header"},
        {[](Value& b) { member(question(b, 0), "reference_score_snapshots") = parse(R"({"material": {}})"); },
         "chapter reference score snapshots are incomplete"},
        {[](Value& b) { member(question(b, 0), "prompt_segments") = parse(R"([{"type": "text", "text": "别的"}])"); },
         "chapter prompt segments differ from the declared prompt or image"},
        {[](Value& b) { member(question(b, 0), "prompt_segments") = parse(R"([{"type": "image", "path": "../x.png"}])"); },
         "chapter prompt segment image path is invalid"},
        {[](Value& b) { member(question(b, 0), "materials_dir") = Value("..\\outside"); },
         "relative resource path cannot escape the application root"},
        {[](Value& b) { member(question(b, 0), "answer_patch_dir") = Value("C:/patch"); },
         "relative resource path cannot escape the application root"},
        {[](Value& b) { member(question(b, 0), "category_index") = Value(2); }, "chapter category indices must be consecutive"},
    };
    for (const auto& [change, message] : cases) {
        // The expected message is also printed on failure, since it is what identifies the case in
        // the loop.
        EXPECT_EQ(validation_failure(1, change), message) << message;
    }
    // The text segments joined make the prompt; the first image must be the question image.
    EXPECT_EQ(validation_failure(1, [](Value& b) {
                  // 设置 and 文字格式 join to 设置文字格式, the prompt of every generated record, with no
                  // separator between them.
                  member(question(b, 0), "prompt_segments") =
                      parse(R"([{"type": "text", "text": "设置"}, {"type": "text", "text": "文字格式"}])");
              }),
              "no error");
}

TEST(WpsChapterBank, CategoriesAreContiguousInTableOrder) {
    // The last 开始 question of Writer moved behind the first 插入 question, with consecutive indices.
    EXPECT_EQ(validation_failure(1,
                                 [](Value& b) {
                                     // The edit keeps the total at 231 and all ids unique, so the
                                     // earlier checks still pass and only the grouping is wrong.
                                     auto& items = member(b, "questions").items();
                                     // Copied before the erase, which would otherwise destroy the
                                     // record. Position 34 is the 35th record.
                                     Value moved = items[34];
                                     items.erase(items.begin() + 34);
                                     member(moved, "category_index") = Value(1);
                                     // Position 46 is counted after the erase has moved later
                                     // records down by one, so twelve records that used to follow
                                     // the moved one now precede it.
                                     items.insert(items.begin() + 46, moved);
                                     // Positions 47 to 71 are the rest of the 72 Writer records
                                     // and are numbered 1 to 25. Without this the error would be
                                     // about consecutive indices instead of category counts.
                                     for (std::size_t i = 47; i < 72; ++i) {
                                         member(items[i], "category_index") = Value(i - 46); // a new group of 插入 begins
                                     }
                                 }),
              "WPS chapter category counts do not match reference");
    EXPECT_EQ(validation_failure(2,
                                 [](Value& b) {
                                     // Uses schema 2 because schema 1 refuses a picker altogether.
                                     // The number has to differ from the real size of the first
                                     // category.
                                     member(member(question(b, 0), "reference_picker"), "category_count") = Value(37);
                                 }),
              "chapter reference_picker category_count must match its category");
    EXPECT_EQ(validation_failure(2, [](Value& b) { member(member(question(b, 0), "reference_picker"), "topic") = Value(" t"); }),
              "chapter reference_picker topic must be non-empty trimmed text");
    // A record that must carry explicit scoring invalidates the whole bank without it.
    EXPECT_EQ(validation_failure(2, [](Value& b) { member(question(b, 5), "id") = Value("WPSWORD-CH233"); }),
              "updated chapter requires its explicit reviewed scoring profile");
}

TEST(WpsChapterBank, ReferenceSnapshots) {
    // The two snapshots use different units on purpose: material counts in hundredths and answer
    // in tenths. Both match the header, since 100 hundredths are 10 tenths. The material may earn
    // only 40 of 100, while the answer has to earn everything.
    const char* hundredths_only = R"({"material": {"score_hundredths": 100, "earned_hundredths": 40, "rows": [
        {"ordinal": 1, "max_hundredths": 100, "earned_hundredths": 40, "logic": "", "knowledge_point": "",
         "requirement": "", "standard_answer": "", "candidate_answer": "", "result": "错误"}]},
      "answer": {"score_tenths": 10, "earned_tenths": 10, "rows": [
        {"ordinal": 1, "max_tenths": 10, "earned_tenths": 10, "logic": "", "knowledge_point": "",
         "requirement": "", "standard_answer": "", "candidate_answer": "", "result": "正确",
         "details": [{"knowledge_point": "", "requirement": "", "standard_answer": "", "candidate_answer": "",
                      "result": "正确"}]}]}})";
    EXPECT_EQ(validation_failure(1, [&](Value& b) { member(question(b, 0), "reference_score_snapshots") = parse(hundredths_only); }),
              "no error");
    // These changes receive the snapshots object, not the bank. Setting the row to 30 while the
    // snapshot still says 40 breaks the sum of the rows, and a default `Value` stands for a result
    // that is not text.
    const std::vector<std::pair<Change, const char*>> cases = {
        {[](Value& s) { member(member(s, "answer"), "earned_tenths") = Value(9); },
         "chapter answer score snapshot must be full score"},
        {[](Value& s) { member(member(s, "material"), "score_hundredths") = Value(90); },
         "chapter reference score snapshot total does not match"},
        {[](Value& s) { member(member(s, "material"), "earned_hundredths") = Value(-1); },
         "chapter exact score must be a non-negative integer"},
        {[](Value& s) { member(member(member(s, "material"), "rows").items()[0], "earned_hundredths") = Value(30); },
         "chapter reference score row totals do not match"},
        {[](Value& s) { member(member(member(s, "material"), "rows").items()[0], "result") = Value(); },
         "chapter reference score row result must be text"},
    };
    for (const auto& [change, message] : cases) {
        // Parsed anew for each case, so that one change does not spoil the next.
        Value snapshots = parse(hundredths_only);
        change(snapshots);
        EXPECT_EQ(validation_failure(1, [&](Value& b) { member(question(b, 0), "reference_score_snapshots") = snapshots; }),
                  message)
            << message;
    }
}

TEST(WpsChapterBank, AssetsAreVerifiedUnderTheRoot) {
    TempDir root;
    write_chapter_assets(root.path());
    // The unchanged bank has to pass with files first; otherwise the failures below could come
    // from the assets themselves.
    EXPECT_EQ(validation_failure(1, [](Value&) {}, root.path()), "no error");
    // The files stay intact here and only the declarations change. The folder `chapters` exists
    // but has no manifest.json directly inside it, which separates a missing manifest from a
    // missing folder.
    const std::vector<std::pair<Change, const char*>> cases = {
        {[](Value& b) { member(member(question(b, 0), "material_files").items()[0], "size") = Value(1); },
         "chapter material size mismatch: WPS.docx"},
        {[](Value& b) { member(member(question(b, 0), "material_files").items()[0], "sha256") = Value(std::string(64, 'b')); },
         "chapter material digest mismatch: WPS.docx"},
        {[](Value& b) { member(question(b, 0), "material_sha256") = Value(std::string(64, 'c')); },
         "chapter material tree digest mismatch"},
        {[](Value& b) {
             // The second entry differs from the first only in letter case. The duplicate must be
             // reported even where file names are case-sensitive and no wps.DOCX exists.
             member(question(b, 0), "material_files").items().push_back(chapter_material_files().items()[0]);
             member(member(question(b, 0), "material_files").items()[1], "path") = Value("wps.DOCX");
         },
         "chapter materials contain duplicate path aliases"},
        {[](Value& b) { member(question(b, 0), "candidate_file") = Value("Other.docx"); },
         "chapter candidate file is missing from materials"},
        {[](Value& b) { member(question(b, 0), "materials_dir") = Value("chapters/none"); },
         "chapter materials directory is missing: chapters/none"},
        {[](Value& b) { member(question(b, 0), "answer_sha256") = Value(std::string(64, 'd')); },
         "chapter answer tree digest mismatch"},
        {[](Value& b) { member(question(b, 0), "answer_patch_dir") = Value("chapters"); },
         "chapter answer patch manifest is missing"},
        {[](Value& b) { member(question(b, 0), "question_image") = Value("images/q.png"); },
         "chapter question image is missing"},
    };
    for (const auto& [change, message] : cases) {
        EXPECT_EQ(validation_failure(1, change, root.path()), message) << message;
    }
    // The candidate file may be named in another letter case than its material entry.
    EXPECT_EQ(validation_failure(1, [](Value& b) { member(question(b, 0), "candidate_file") = Value("wps.docx"); }), "no error");
    // The new text has 21 bytes against the 20 in the manifest, so the size check fails before any
    // digest matters. This alters the shared root for good, so it has to come after the cases that
    // need an intact patch.
    write_text(root / "chapters" / "patch" / "payload.bin", "changed payload bytes");
    EXPECT_EQ(validation_failure(1, [](Value&) {}, root.path()), "chapter answer patch payload size mismatch");
    // A link out of the content root is refused, whatever it points to.
    TempDir outside;
    // The outside folder gets complete, matching assets, so the location is the only thing wrong
    // with the linked materials.
    write_chapter_assets(outside.path());
    // Placed just before the only step that needs a link, so everything above has already been
    // checked.
    ZEDO_REQUIRE_SYMLINKS();
    zedo::testing::make_symlink(outside / "chapters" / "materials", root / "linked");
    // The patch payload under `root` is still the changed one, so this message also shows that the
    // materials path is checked before the patch.
    EXPECT_EQ(validation_failure(1, [](Value& b) { member(question(b, 0), "materials_dir") = Value("linked"); }, root.path()),
              "materials path escaped the application root");
}

TEST(WpsChapterBank, LoadFiltersBySectionAndCaches) {
    TempDir root;
    write_chapter_assets(root.path());
    write_text(root / "wps_chapter_bank.json", zedo::base::json::dumps_canonical(chapter_bank(1)));
    const Value sheets = load_wps_chapter_bank("wps_spreadsheet", root / "wps_chapter_bank.json", std::nullopt, true);
    // Stops the test on a wrong count, because `front` and `back` below need a list that is not
    // empty.
    ASSERT_EQ(sheets.items().size(), 89u);
    // Spreadsheet records follow the 72 Writer records, and numbers 73 to 161 make up the 89
    // expected.
    EXPECT_EQ(sheets.items().front().get("id")->as_text(), "WPSSHEET-CH073");
    EXPECT_EQ(sheets.items().back().get("id")->as_text(), "WPSSHEET-CH161");
    // A validated bank is not read again by this process.
    write_text(root / "wps_chapter_bank.json", "not json");
    // The section differs from the first call but the cached bank still serves it, so the cache
    // holds the whole bank and filtering happens afterwards. Reading the file again would fail on
    // its broken text.
    EXPECT_EQ(load_wps_chapter_bank(std::nullopt, root / "wps_chapter_bank.json", std::nullopt, true).items().size(), 231u);
    // The file is broken by now and this call leaves out the verification flag, so getting the
    // section error means the name is checked before the file is read.
    EXPECT_EQ(failure_of([&] { load_wps_chapter_bank("wps_access", root / "wps_chapter_bank.json"); }),
              "unknown WPS chapter section: wps_access");
    // Another key (no asset verification) reads the file again and finds it broken.
    EXPECT_THROW(load_wps_chapter_bank(std::nullopt, root / "wps_chapter_bank.json"), zedo::base::ValueError);
}
