/*
 * Tests how verified Office questions from sidecar files are added behind the rows of a public
 * question bank. The public bank has to qualify first; then a sidecar is taken or skipped as a
 * whole, and accepted questions are converted to bank rows and ordered by sequence. Helpers write
 * sidecars as JSON text, because the reader distinguishes number spellings that a parsed value
 * could lose. A test typically starts from a question that would be accepted and spoils one
 * property, so that a row count of zero can be traced to it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "base/hash.h"
#include "base/json.h"
#include "subjects/ms65/verified_choices.h"
#include "support/bank_generators.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using zedo::base::Map;
using zedo::base::Value;
using zedo::base::json::dumps_canonical;
using zedo::base::json::parse;
using zedo::subjects::read_verified_office_choices;
using zedo::subjects::with_verified_office_choices;

namespace {

// Sidecars and their images share these folders, relative to the content root; the trailing slash
// lets file names be appended directly.
const char* WORD = "assets/ms_word/choice_questions/";
const char* SHEET = "assets/ms_spreadsheet/choice_questions/";

void write_file(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A PNG named after its own SHA-256 in `folder`; returns the relative path.
std::string write_image(const fs::path& root, const std::string& folder) {
    const std::string bytes = zedo::testing::tiny_png_bytes();
    // The name is computed from the very bytes that are written, so the two have to change
    // together.
    const std::string relative = folder + zedo::base::sha256_hex(bytes) + ".png";
    write_file(root / relative, bytes);
    return relative;
}

// Ids are passed as JSON text so that a test can mix types; the default has one text id and one
// number, and both are acceptable.
Value public_bank(const char* ids = R"(["101", 102])") {
    Value bank = parse(R"({"subject_code": "65", "chapters": [], "choice_questions": []})");
    // Kept in a named variable because the loop walks a reference into it; a temporary could be
    // destroyed before the first pass.
    const Value parsed = parse(ids);
    for (const auto& id : parsed.items()) {
        bank.as_map()["choice_questions"].append(Value(Map{{Value("internal_id"), id}, {Value("title"), Value("公共")}}));
    }
    return bank;
}

using Members = std::vector<std::pair<std::string, std::string>>;

// One valid question as JSON text; `overrides` replace members or add new ones (values written as JSON text,
// so that exact tenths keep their literal form).
std::string question(int id, const char* chapter, bool spreadsheet, const Members& overrides = {}) {
    // The defaults form a valid question. The sequence falls as the id rises, so id 9 gets 991 and
    // id 8 gets 992, which lets a test tell sorting by sequence from sorting by id. Word questions
    // get three options and spreadsheet ones four, with a score for each letter.
    Members members = {
        {"internal_id", std::to_string(id)},
        {"sequence", std::to_string(1000 - id)},
        {"chapter", std::string("\"") + chapter + "\""},
        {"knowledge_point", std::string("\"") + chapter + "\""},
        {"title", R"("题目")"},
        {"options", spreadsheet ? R"({"A": "甲", "B": "乙", "C": "丙", "D": "丁"})" : R"({"A": "甲", "B": "乙", "C": "丙"})"},
        {"observed_option_scores", spreadsheet ? R"({"A": 1, "B": 0, "C": 0, "D": 0})" : R"({"A": 1, "B": 0, "C": 0})"},
        {"reference_answer", R"("A")"},
        {"analysis", R"("解析")"},
        {"exam_sessions", "[78, 77]"},
        {"latest_exam_month", R"("2024-03")"},
        {"evidence", R"({"receipt_sha256": ")" + std::string(64, 'a') + R"(", "metadata_sha256": ")" + std::string(64, 'b') + R"("})"},
    };
    for (const auto& [key, value] : overrides) {
        // A known key is replaced in place, so no key appears twice; an unknown one is appended,
        // which is how the "unknown key" case gets its extra member.
        auto found = std::find_if(members.begin(), members.end(), [&](const auto& m) { return m.first == key; });
        if (found != members.end()) {
            found->second = value;
        } else {
            members.emplace_back(key, value);
        }
    }
    std::string text;
    for (const auto& [key, value] : members) {
        // The opening brace is written with the first member and a comma before later ones, which
        // relies on the member list never being empty.
        text += (text.empty() ? "{" : ", ") + ("\"" + key + "\": ") + value;
    }
    return text + "}";
}

// Joins ready-made question texts into one sidecar with the expected schema and subject code.
std::string sidecar(const std::vector<std::string>& questions) {
    std::string list;
    for (const auto& q : questions) {
        list += (list.empty() ? "" : ", ") + q;
    }
    return R"({"schema": "ms65.verified-office-choices.v1", "subject_code": "65", "questions": [)" + list + "]}";
}

void write_word(const fs::path& root, const std::vector<std::string>& questions) {
    write_file(root / WORD / "verified.json", sidecar(questions));
}

// Counts the accepted rows only; zero does not say why something was refused.
std::size_t rows_for(const fs::path& root) {
    return read_verified_office_choices(public_bank(), root).rows.items().size();
}

} // namespace

TEST(Ms65VerifiedChoices, WithoutSidecarsTheBankIsUnchanged) {
    zedo::testing::TempDir root;
    const Value bank = public_bank();
    EXPECT_EQ(dumps_canonical(with_verified_office_choices(bank, root.path())), dumps_canonical(bank));
}

TEST(Ms65VerifiedChoices, AcceptedRowsFollowThePublicRows) {
    zedo::testing::TempDir root;
    const std::string image = write_image(root.path(), WORD);
    write_word(root.path(), {question(7, "字处理", false, {{"question_image", "\"" + image + "\""}})});
    const Value augmented = with_verified_office_choices(public_bank(), root.path());
    const auto& rows = augmented.get("choice_questions")->items();
    // Two public rows come first and the verified one is appended, so it stands at index 2.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].get("internal_id")->as_text(), "101");
    const Value& row = rows[2];
    EXPECT_EQ(row.get("id")->as_text(), "ms65_word_7");
    EXPECT_EQ(row.get("answer")->as_text(), "A");
    // The analysis shown to the user is put together from the answer letter and the raw analysis,
    // while the explanation keeps the raw text alone.
    EXPECT_EQ(row.get("analysis")->as_text(), "【参考答案】A\n【解析】解析");
    EXPECT_EQ(row.get("explanation")->as_text(), "解析");
    // Sessions are listed newest first, so 78 is the one paired with the latest month; "2024-03"
    // is written without its leading zero.
    EXPECT_EQ(row.get("source_text")->as_text(), "本题为第78、77次考试真题；最近一次考试时间为2024年3月(第78次考试)");
    EXPECT_EQ(row.get("question_image")->as_text(), image);
}

TEST(Ms65VerifiedChoices, PublicBanksThatDoNotQualifyReadNoSidecar) {
    zedo::testing::TempDir root;
    // A valid sidecar is present on purpose: the refusals below must come from the public bank.
    write_word(root.path(), {question(7, "字处理", false)});
    // Ids that disqualify the bank: a leading zero, the number 5 beside the text "5" as the same
    // id twice, zero, and a boolean.
    for (const char* ids : {R"(["007"])", R"([5, "5"])", R"([0])", R"([true])"}) {
        EXPECT_FALSE(read_verified_office_choices(public_bank(ids), root.path()).public_bank_accepted) << ids;
    }
    Value other = public_bank();
    other.as_map().set(Value("subject_code"), Value("66"));
    // With a foreign subject code the bank comes back unchanged instead of raising an error.
    EXPECT_EQ(dumps_canonical(with_verified_office_choices(other, root.path())), dumps_canonical(other));
}

TEST(Ms65VerifiedChoices, ABadSidecarIsSkippedWholeAndTheOthersStillLoad) {
    zedo::testing::TempDir root;
    // Id 102 is already taken by the public bank. That one clash also costs the valid question 7,
    // because the sidecar is skipped whole.
    write_word(root.path(), {question(7, "字处理", false), question(102, "字处理", false)});
    write_file(root / SHEET / "verified.json", sidecar({question(9, "电子表格", true), question(8, "电子表格", true)}));
    const auto result = read_verified_office_choices(public_bank(), root.path());
    ASSERT_EQ(result.rows.items().size(), 2u);
    EXPECT_EQ(result.rows.items()[0].get("internal_id")->as_int64(), 9); // sequence 991 sorts before 992
    ASSERT_EQ(result.skipped.size(), 1u);
    // Skipped sidecars are reported by their path relative to the root.
    EXPECT_EQ(result.skipped[0].first, std::string(WORD) + "verified.json");
}

TEST(Ms65VerifiedChoices, QuestionRules) {
    struct Case {
        const char* name;
        std::string question;
        // Selects the folder the sidecar is written to, so it has to agree with the kind of
        // question that was built.
        bool spreadsheet;
        // Each sidecar holds one question, so 1 means accepted and 0 refused.
        std::size_t rows;
    };
    // Scores are judged by their spelling: 0.5 passes, but 0.50 and 1.0 fail although they equal
    // permitted values. A half point or a second full-mark answer needs a standard_order, which
    // need not be alphabetical. Option letters must run without a gap. Spreadsheet questions are
    // stricter: they refuse tabs in the title, angle brackets, equal options and a fifth option,
    // while a Word title may contain brackets and a line break.
    const Case cases[] = {
        {"half point kept", question(7, "字处理", false, {{"observed_option_scores", R"({"A": 1, "B": 0.5, "C": 0})"}, {"standard_order", R"(["A", "B"])"}}), false, 1},
        {"quarter", question(7, "字处理", false, {{"observed_option_scores", R"({"A": 1, "B": 0.25, "C": 0})"}, {"standard_order", R"(["A", "B"])"}}), false, 0},
        {"one point zero", question(7, "字处理", false, {{"observed_option_scores", R"({"A": 1.0, "B": 0, "C": 0})"}}), false, 0},
        {"fifty hundredths", question(7, "字处理", false, {{"observed_option_scores", R"({"A": 1, "B": 0.50, "C": 0})"}, {"standard_order", R"(["A", "B"])"}}), false, 0},
        {"weighted without order", question(7, "字处理", false, {{"observed_option_scores", R"({"A": 1, "B": 0.5, "C": 0})"}}), false, 0},
        {"two answers unordered", question(7, "字处理", false, {{"observed_option_scores", R"({"A": 1, "B": 1, "C": 0})"}}), false, 0},
        {"two answers ordered", question(7, "字处理", false, {{"observed_option_scores", R"({"A": 1, "B": 1, "C": 0})"}, {"standard_order", R"(["B", "A"])"}}), false, 1},
        {"rising sessions", question(7, "字处理", false, {{"exam_sessions", "[77, 78]"}}), false, 0},
        {"month 13", question(7, "字处理", false, {{"latest_exam_month", R"("2024-13")"}}), false, 0},
        {"angle brackets in word", question(7, "字处理", false, {{"title", R"("<b>加粗</b>\n第二行")"}}), false, 1},
        {"blank title", question(7, "字处理", false, {{"title", R"("　")"}}), false, 0},
        {"unknown key", question(7, "字处理", false, {{"hint", R"("x")"}}), false, 0},
        {"gap in letters", question(7, "字处理", false, {{"options", R"({"A": "a", "B": "b", "D": "d"})"}, {"observed_option_scores", R"({"A": 1, "B": 0, "D": 0})"}}), false, 0},
        {"five sheet options", question(7, "电子表格", true, {{"options", R"({"A": "a", "B": "b", "C": "c", "D": "d", "E": "e"})"}, {"observed_option_scores", R"({"A": 1, "B": 0, "C": 0, "D": 0, "E": 0})"}}), true, 0},
        {"tab in sheet title", question(7, "电子表格", true, {{"title", R"("a\tb")"}}), true, 0},
        {"angle in sheet option", question(7, "电子表格", true, {{"options", R"({"A": "<a>", "B": "b", "C": "c", "D": "d"})"}}), true, 0},
        {"equal sheet options", question(7, "电子表格", true, {{"options", R"({"A": "a", "B": "a", "C": "c", "D": "d"})"}}), true, 0},
        {"score lines in sheet", question(7, "电子表格", true, {{"standard_score_lines", R"([["A", 1]])"}}), true, 0},
        {"valid sheet", question(7, "电子表格", true), true, 1},
    };
    for (const auto& c : cases) {
        // A fresh root for every case, so that a sidecar from the other folder cannot add to the
        // count.
        zedo::testing::TempDir root;
        write_file(root / (c.spreadsheet ? SHEET : WORD) / "verified.json", sidecar({c.question}));
        EXPECT_EQ(rows_for(root.path()), c.rows) << c.name;
    }
}

TEST(Ms65VerifiedChoices, ImagesAndFilesMustBeOwned) {
    zedo::testing::TempDir root;
    // A well-formed name of 64 hex digits that is not the hash of the bytes written; the content
    // must match its name.
    const std::string wrong = std::string(WORD) + std::string(64, 'c') + ".png";
    write_file(root / wrong, zedo::testing::tiny_png_bytes());
    write_word(root.path(), {question(7, "字处理", false, {{"question_image", "\"" + wrong + "\""}})});
    EXPECT_EQ(rows_for(root.path()), 0u);

    zedo::testing::TempDir linked;
    write_word(linked.path(), {question(7, "字处理", false)});
    // Confirms that the sidecar is accepted before the hard link is made, so the following zero
    // can only come from the second name.
    EXPECT_EQ(rows_for(linked.path()), 1u);
    // A hard link is no symlink, but it gives the same file a second name outside the folder, and
    // that is enough for a refusal.
    fs::create_hard_link(linked / WORD / "verified.json", linked / "second-name.json");
    EXPECT_EQ(rows_for(linked.path()), 0u);

    zedo::testing::TempDir through_link;
    write_word(through_link / "real", {question(7, "字处理", false)});
    // Placed after the hash and hard-link checks, which need no symbolic links.
    ZEDO_REQUIRE_SYMLINKS();
    zedo::testing::make_symlink(through_link / "real", through_link / "root");
    // Unlike the MS65 content root, a root reached through a link is not accepted here.
    EXPECT_EQ(rows_for(through_link / "root"), 0u);

    zedo::testing::TempDir folder_link;
    write_word(folder_link / "elsewhere", {question(7, "字处理", false)});
    // The assets folder is a real directory; only ms_word inside it is a link. This covers a link
    // in the middle of the path, with both the root and the sidecar file being genuine.
    fs::create_directories(folder_link / "assets");
    zedo::testing::make_symlink(folder_link / "elsewhere" / "assets" / "ms_word", folder_link / "assets" / "ms_word");
    EXPECT_EQ(rows_for(folder_link.path()), 0u);
}
