/*
 * Runs chapter sessions against small asset trees written to temporary folders. A session installs
 * materials or the answer into a candidate folder and then picks a way to score it: a live
 * setting, a dedicated scorer, a trusted snapshot, or a comparison with the answer patch. Each
 * group of tests builds the record and files that lead to one of these and checks which fields the
 * result carries, since those fields show the route taken. Source banks and scoring providers are
 * registered outside the session objects, so tests register what they need before scoring.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/hash.h"
#include "base/json.h"
#include "subjects/chapter_folder_digest.h"
#include "subjects/office_chapters/bank.h"
#include "subjects/office_chapters/scoring.h"
#include "subjects/office_chapters/session.h"
#include "subjects/office_chapters/session_detail.h"
#include "support/fake_automation.h"
#include "support/temp_dir.h"
#include "support/test_environment.h"
#include "support/value_error.h"
#include "support/zip_builder.h"
#include "wps_word_scoring/wps_ooxml_patch.h"

namespace zedo::subjects {
namespace {

namespace fs = std::filesystem;
using base::Map;
using base::Value;
using testing::value_error_message;

// The two sheets differ in the style attribute of one cell; the cell value is the same. Losing the
// style therefore has to cost the part.
const std::string SHEET_BEFORE = R"(<worksheet xmlns="urn:s"><c r="A1">1</c></worksheet>)";
const std::string SHEET_AFTER = R"(<worksheet xmlns="urn:s"><c r="A1" s="3">1</c></worksheet>)";
const std::string CALC_CHAIN = R"(<calcChain xmlns="urn:s"/>)";
const std::string EXTRA = "whole-file answer";

// Creates missing parent folders first. Binary mode keeps the bytes exact, since a translated line
// end would change sizes and digests. The stream is a temporary, so the file is closed and
// complete when the function returns.
void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Builds the workbook before or after the answer patch. The answer has the restyled sheet and no
// calculation chain. The method changes how members are packed, not what they contain.
std::string package(bool answer, std::uint16_t method = testing::ZipBuilder::DEFLATED) {
    testing::ZipBuilder zip;
    zip.file("[Content_Types].xml", "<Types/>", method);
    zip.file("xl/worksheets/sheet1.xml", answer ? SHEET_AFTER : SHEET_BEFORE, method);
    if (!answer) {
        zip.file("xl/calcChain.xml", CALC_CHAIN, method);
    }
    return zip.build();
}

// Describes a file by path, size and SHA-256, taken from the same bytes that the test writes, so
// the entry and the file agree.
Value file_entry(const std::string& path, const std::string& bytes) {
    return Value(Map{{Value("path"), Value(path)}, {Value("size"), Value(bytes.size())},
                     {Value("sha256"), Value(base::sha256_hex(bytes))}});
}

// The path says where the content goes, the payload names the file in the patch folder that
// supplies it, and size and digest belong to that payload.
Value payload_entry(const std::string& path, const std::string& payload, const std::string& bytes) {
    Value entry = file_entry(path, bytes);
    entry.as_map()["payload"] = Value(payload);
    return entry;
}

// A spreadsheet chapter over source question WPSSHEET-Q005: the answer patch restyles a cell, drops the
// calculation chain, adds a whole file and removes one; two score rows of 6 and 4 tenths.
struct ChapterAssets {
    // Must stay the first member: the two paths below are initialised from it, and members are
    // initialised in the order of their declaration.
    testing::TempDir temp;
    fs::path assets = temp / "assets";
    fs::path work = temp / "work";
    Value record;

    // Writes the source bank, the materials and the patch, then builds the folder that the patch
    // should lead to and takes its digests for the manifest. The record comes last because it
    // needs the digest of the material list.
    ChapterAssets() {
        write(assets / "wps_spreadsheet_bank.json",
              R"({"questions": [{"id": "WPSSHEET-Q005", "ordinal": 5, "candidate_workbook": "ET.xlsx"}]})");
        // The bytes are kept because three things depend on them: the installed file, its entry in
        // the material list, and the digest in the manifest that ties the patch to this workbook.
        const std::string material = package(false);
        write(assets / "ch/m/sheet.xlsx", material);
        write(assets / "ch/m/old.txt", "obsolete");
        write(assets / "ch/p/sheet1.xml", SHEET_AFTER);
        write(assets / "ch/p/extra.txt", EXTRA);
        const Value materials = Value::list({file_entry("sheet.xlsx", material), file_entry("old.txt", "obsolete")});

        // The digests of the expected answer folder.
        const fs::path expected = temp / "expected";
        // This folder shows the complete outcome: patched workbook, added file, and no old.txt.
        write(expected / "sheet.xlsx", package(true));
        write(expected / "notes/extra.txt", EXTRA);
        Map manifest;
        manifest["schema_version"] = Value(1);
        manifest["candidate_file"] = Value("sheet.xlsx");
        manifest["candidate_sha256"] = Value(base::sha256_hex(material));
        // Four changes in total: a replaced member, a deleted member, an added file and a deleted
        // file. They are the four parts that the comparison counts later.
        manifest["replace"] = Value::list({payload_entry("xl/worksheets/sheet1.xml", "sheet1.xml", SHEET_AFTER)});
        manifest["delete"] = Value::list({Value("xl/calcChain.xml")});
        manifest["file_replace"] = Value::list({payload_entry("notes/extra.txt", "extra.txt", EXTRA)});
        manifest["file_delete"] = Value::list({Value("old.txt")});
        // Both digests describe content and not raw bytes, so a workbook packed with another
        // compression method still matches them.
        manifest["answer_content_sha256"] = Value(wps_word_scoring::_archive_content_sha256(expected / "sheet.xlsx"));
        manifest["answer_tree_content_sha256"] = Value(chapter_logical_folder_digest(expected, "sheet.xlsx"));
        write(assets / "ch/p/manifest.json", base::json::dumps_canonical(Value(std::move(manifest))));

        // The row maxima of 6 and 4 add up to the 10 tenths of the chapter.
        record = base::json::parse(R"({"id": "WPSSHEET-CH001", "section_code": "wps_spreadsheet", "internal_id": 9001,
          "source_question_id": "WPSSHEET-Q005", "candidate_file": "sheet.xlsx", "materials_dir": "ch/m",
          "answer_patch_dir": "ch/p", "score_tenths": 10, "prompt": "设置单元格样式", "category": "开始",
          "score_rows": [{"ordinal": 1, "max_tenths": 6, "knowledge_point": "样式", "standard_answer": "样式3",
                          "candidate_answer": "样式3"},
                         {"ordinal": 2, "max_tenths": 4, "knowledge_point": "计算链", "candidate_answer": "已删除"}]})");
        // List and digest are derived from the same value and must be changed together.
        record.as_map()["material_files"] = materials;
        record.as_map()["material_sha256"] = Value(chapter_files_digest(materials));
    }

    // Each call makes a new session over the same work folder and assets, without copying the
    // files.
    WpsChapterSession session() const { return WpsChapterSession(work, record, assets); }
};

// The key has to be present, because get() returns null for an absent one. Tests that expect a
// field to be absent compare the pointer itself.
std::int64_t member(const Value& map, const char* key) {
    return map.get(key)->as_int64();
}

TEST(WpsChapterSession, InstallsAreTrustedUntilOpenedThenComparedPartByPart) {
    const ChapterAssets fixture;
    WpsChapterSession session = fixture.session();
    // The folder is named after the chapter first and the source question second. The work folder
    // does not exist yet, so the weak form of canonical is needed, which accepts a missing tail.
    EXPECT_EQ(session.candidate_folder(),
              fs::weakly_canonical(fixture.work) / "WPSSHEET-CH001" / "session" / "WPSSHEET-Q005" / u8"考生文件夹");

    session.extract_resources();
    // Right after extraction the folder is recognised as the untouched material. That gives zero
    // without a comparison, with both rows wrong.
    const Value material = session.score();
    EXPECT_EQ(material.get("reference_snapshot_kind")->as_text(), "material");
    EXPECT_EQ(member(material, "earned_units"), 0);
    EXPECT_EQ(member(material, "wrong_count"), 2);

    // Opened: the same untouched materials now go through the comparison, which holds none of the 4 parts.
    session.mark_candidate_opened();
    const Value compared = session.score();
    // A result without a snapshot kind did not come from a trusted snapshot; this is how the tests
    // tell the routes apart.
    EXPECT_EQ(compared.get("reference_snapshot_kind"), nullptr);
    // The four parts are the sheet, the removed chain, the added file and the removed file. In the
    // raw materials the chain and old.txt are still there, so even the deletions count as not
    // done.
    EXPECT_EQ(member(compared, "chapter_patch_component_count"), 4);
    EXPECT_EQ(member(compared, "chapter_patch_correct_count"), 0);

    // Installing the answer makes the folder trusted again, although the session had been marked
    // as opened before.
    session.apply_full_score_answer();
    EXPECT_TRUE(fs::is_regular_file(session.candidate_folder() / "notes/extra.txt"));
    EXPECT_FALSE(fs::exists(session.candidate_folder() / "old.txt"));
    const Value answer = session.score();
    EXPECT_EQ(answer.get("reference_snapshot_kind")->as_text(), "answer");
    EXPECT_EQ(member(answer, "earned_units"), 10);
    // For a recognised answer the text of the row comes from the record and not from the workbook.
    EXPECT_EQ(answer.get("rows")->items()[1].get("candidate_answer")->as_text(), "已删除");

    // Re-compressing the answer package keeps the logical digest: still trusted.
    write(session.candidate_path(), package(true, testing::ZipBuilder::STORED));
    // The raw bytes of the workbook have changed, but it holds the same members with the same
    // content.
    EXPECT_EQ(session.score().get("reference_snapshot_kind")->as_text(), "answer");

    // A file added meanwhile: the comparison decides, and the snapshot is kept.
    write(session.candidate_folder() / "stray.txt", "x");
    const Value partial = session.score();
    EXPECT_EQ(partial.get("reference_snapshot_kind"), nullptr);
    // The extra file ends the trust but is not one of the four parts, so it costs nothing: 4 of 4
    // still gives 10.
    EXPECT_EQ(member(partial, "chapter_patch_correct_count"), 4);
    EXPECT_EQ(member(partial, "earned_units"), 10);
    EXPECT_TRUE(session.trusted_snapshot().has_value());

    // Three of four parts held on 10 tenths: 7.5 rounds to 8.
    fs::remove(session.candidate_folder() / "notes/extra.txt");
    const Value three = session.score();
    EXPECT_EQ(member(three, "chapter_patch_correct_count"), 3);
    EXPECT_EQ(member(three, "earned_units"), 8);
}

TEST(WpsChapterSession, RefusesUnsafeRecordsAndWrongAccessors) {
    const ChapterAssets fixture;
    // Changes one field of a valid record and returns the message from the constructor. A record
    // that gets through yields "accepted", so each line below also proves that the check happens
    // before any file is installed.
    const auto refusal = [&](const char* key, Value value) {
        Value record = fixture.record;
        record.as_map()[key] = std::move(value);
        return value_error_message([&] { WpsChapterSession(fixture.work, record, fixture.assets); }, "accepted");
    };
    EXPECT_EQ(refusal("section_code", Value("wps_pdf")), "unsupported WPS chapter section: wps_pdf");
    EXPECT_EQ(refusal("id", Value("../up")), "unsafe relative path: '../up'");
    // A drive letter is refused on every platform, even where such a name would count as relative.
    EXPECT_EQ(refusal("answer_patch_dir", Value("C:/patch")), "unsafe relative path: 'C:/patch'");
    // The source bank of this fixture holds Q005 and nothing else.
    EXPECT_EQ(refusal("source_question_id", Value("WPSSHEET-Q009")), "unknown WPS chapter source question: WPSSHEET-Q009");

    // The containment check compares exact paths: a link out of the work root is refused.
    fs::create_directories(fixture.temp / "elsewhere");
    // The work root must exist before the link can be made inside it.
    fs::create_directories(fixture.work);
    ZEDO_REQUIRE_SYMLINKS();
    // The link takes the place of the chapter folder. By its text the path lies inside the work
    // root; resolving it shows that it leads elsewhere.
    zedo::testing::make_symlink(fixture.temp / "elsewhere", fixture.work / "WPSSHEET-CH002");
    EXPECT_EQ(refusal("id", Value("WPSSHEET-CH002")), "chapter workspace escaped work root");

    WpsChapterSession session = fixture.session();
    // The accessor belongs to Word chapters, so a spreadsheet session refuses it and does not
    // return a path of the wrong kind.
    EXPECT_EQ(value_error_message([&] { session.candidate_document_path(); }, "accepted"), "chapter session is not WPS word");
    EXPECT_EQ(value_error_message([&] { session.score("S01"); }, "accepted"),
              "WPS chapter questions do not have practice steps");
    // The two entries are the materials of the fixture, sheet.xlsx and old.txt.
    EXPECT_EQ(session.original_entries().items().size(), 2U);
}

TEST(WpsChapterSession, AnswerFileChangesStayInsideTheCandidateFolder) {
    // Each case is a piece of manifest with the message it must cause. The fourth payload names a
    // file that really exists, but outside the patch folder, so it is refused for its path and not
    // for being absent.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"("file_delete": ["../../outside.txt"])", "unsafe relative path: '../../outside.txt'"},
        {R"("file_delete": ["notes"])", "chapter answer deletion target must be a file"},
        {R"("file_replace": [{"path": "../escape.txt", "payload": "extra.txt"}])", "unsafe relative path: '../escape.txt'"},
        {R"("file_replace": [{"path": "x.txt", "payload": "../m/old.txt"}])", "unsafe relative path: '../m/old.txt'"},
        {R"("file_replace": [{"path": "x.txt", "payload": "missing.txt"}])", "chapter answer payload is missing or unsafe"},
    };
    for (const auto& [change, message] : cases) {
        // Each case gets new assets, because the loop rewrites the manifest and applying an answer
        // changes the work folder.
        const ChapterAssets fixture;
        Value manifest = base::json::parse(testing::file_bytes(fixture.assets / "ch/p/manifest.json"));
        const Value replaced = base::json::parse("{" + change + "}");
        // Overwrites just the keys named by the case. The rest of the manifest stays valid, so the
        // message can be traced to the changed entry.
        for (const auto& entry : replaced.as_map()) {
            manifest.as_map().set(entry.key, entry.value);
        }
        // This file turns notes into a folder among the materials, which gives the second case a
        // directory to name as its deletion target.
        write(fixture.assets / "ch/m/notes/keep.txt", "k");
        write(fixture.assets / "ch/p/manifest.json", base::json::dumps_canonical(manifest));
        Value record = fixture.record;
        // The new file has to be listed as well, with its digest, to count as one of the chapter's
        // materials.
        record.as_map()["material_files"].append(file_entry("notes/keep.txt", "k"));
        WpsChapterSession session(fixture.work, record, fixture.assets);
        EXPECT_EQ(value_error_message([&] { session.apply_full_score_answer(); }, "accepted"), message) << change;
        EXPECT_FALSE(fs::exists(fixture.temp / "outside.txt"));
    }
}

TEST(WpsChapterMemberComparison, XmlIgnoresLayoutOnlyDifferences) {
    // The reference carries a revision attribute that the candidates below leave out.
    const std::string base = R"(<w:p xmlns:w="urn:w" w:rsidR="00A1"><w:r><w:t>文字</w:t></w:r></w:p>)";
    // Another namespace prefix, white space between elements and editing ids do not matter, but a
    // space inside the text does. The upper-case name shows that part names are matched without
    // regard to case. The same markup under a .png name is not treated as XML and must agree byte
    // for byte, and broken XML counts as different and does not throw.
    const std::vector<std::tuple<std::string, std::string, bool>> cases = {
        {"word/document.xml", R"(<x:p xmlns:x="urn:w">
  <x:r><x:t>文字</x:t></x:r>
</x:p>)", true},
        {"word/document.xml", R"(<w:p xmlns:w="urn:w" w14:paraId="1" xmlns:w14="urn:x"><w:r><w:t>文字</w:t></w:r></w:p>)", true},
        {"word/document.xml", R"(<w:p xmlns:w="urn:w"><w:r><w:t>文字 </w:t></w:r></w:p>)", false},
        {"WORD/DOCUMENT.XML", R"(<w:p xmlns:w="urn:w"><w:r><w:t>文字</w:t></w:r></w:p>)", true},
        {"word/media/image1.png", R"(<w:p xmlns:w="urn:w"><w:r><w:t>文字</w:t></w:r></w:p>)", false},
        {"word/document.xml", "<w:p", false},
    };
    for (const auto& [member, candidate, matches] : cases) {
        EXPECT_EQ(chapter_session_detail::chapter_member_matches(member, candidate, base), matches) << candidate;
    }
}

// A Word chapter whose source bank is injected: enough for the live-setting route, which runs first.
Value live_record() {
    // The material list is empty and nothing is ever installed, since this route asks for a
    // setting of the running program. The id and the internal id together identify the chapter.
    return base::json::parse(R"({"id": "WPSWORD-CH014", "section_code": "wps_word", "internal_id": 27965,
      "source_question_id": "WPSWORD-Q001", "candidate_file": "WPS.docx", "materials_dir": "ch/m",
      "material_files": [], "answer_patch_dir": "ch/p", "score_tenths": 5, "prompt": "显示段落标记",
      "score_rows": [{"ordinal": 1, "max_tenths": 5, "standard_answer": "显示", "candidate_answer": "显示"}]})");
}

TEST(WpsChapterSession, LiveSettingRouteReadsTheProbeBeforeAnyOtherRoute) {
    testing::TempDir temp;
    // The manifest holds no changes at all, so the scores below cannot come from comparing parts.
    write(temp / "assets/ch/p/manifest.json", R"({"schema_version": 1})");
    // Registers the bank for the Word section directly, which avoids a bank file. A loader returns
    // the plain list of questions.
    register_wps_chapter_source_bank_loader("wps_word", [](const fs::path&) {
        return base::json::parse(R"([{"id": "WPSWORD-Q001", "ordinal": 1, "candidate_document": "WPS.docx"}])");
    });
    bool shown = true;
    // The probe captures the variable by reference, so changing it later changes what the same
    // session sees.
    WpsChapterSession session(temp / "work", live_record(), temp / "assets", [&] { return shown; });
    const Value on = session.score();
    EXPECT_EQ(member(on, "earned_units"), 5);
    EXPECT_EQ(on.get("chapter_live_setting")->as_text(), "show_paragraph_marks");
    // The route writes its own wording: the record says 显示, while the row reports the state of the
    // setting.
    EXPECT_EQ(on.get("rows")->items()[0].get("candidate_answer")->as_text(), "已开启");
    EXPECT_EQ(on.get("chapter_patch_component_count"), nullptr);
    shown = false;
    // The probe is asked again on each scoring and its answer is not kept, so the flipped variable
    // is seen at once.
    const Value off = session.score();
    EXPECT_EQ(member(off, "earned_units"), 0);
    EXPECT_EQ(off.get("rows")->items()[0].get("actual")->as_text(), "未开启");
    EXPECT_EQ(off.get("rows")->items()[0].get("standard_answer")->as_text(), "已开启");

    Value other = live_record();
    // The chapter id still matches but the internal id does not. Construction succeeds and score()
    // refuses, even though the probe would report the setting as on.
    other.as_map()["internal_id"] = Value(1);
    WpsChapterSession wrong(temp / "work", other, temp / "assets", [] { return true; });
    EXPECT_EQ(value_error_message([&] { wrong.score(); }, "accepted"), "paragraph-mark chapter identity does not match");
}

TEST(ParagraphMarkProbe, ReadsTheInstanceShowingTheDocumentElsePowerShellDecides) {
    testing::TempDir temp;
    const fs::path document = temp / "WPS.docx";
    write(document, "d");
    testing::FakeAutomationClient client;
    auto other = std::make_shared<testing::FakeAutomationObject>();
    // This instance is running but shows another document, so its settings say nothing about the
    // one in question.
    other->child("ActiveDocument")->set("FullName", std::string((temp / "other.docx").string()));
    auto word = std::make_shared<testing::FakeAutomationObject>();
    word->child("ActiveDocument")->set("FullName", document.string());
    // Reading the view fails, so the answer has to come from the general options. There ShowAll is
    // off and ShowParagraphs is on, and one of the two is enough.
    word->child("ActiveWindow")->child("View")->fail_on("ShowAll", "no view");
    word->child("Options")->set("ShowAll", false);
    word->child("Options")->set("ShowParagraphs", true);
    // The first program found is the wrong one, so the search has to go on to the next and not
    // stop at any running instance.
    client.running["KWPS.Application"] = other;
    client.running["Word.Application"] = word;
    EXPECT_TRUE(paragraph_marks_shown(document, &client));

    // No instance shows it: PowerShell decides, here a stand-in program first on the search path.
    client.running.erase("Word.Application");
    // After the removal the remaining instance still shows the other document, so the outside
    // program has to be asked.
    const fs::path bin = temp / "bin";
    fs::create_directories(bin);
    // The copy carries the name that is looked up, so the search path decides which program runs.
    fs::copy_file(ZEDO_ANSWER_STAND_IN, bin / "powershell.exe");
#ifdef _WIN32
    const char separator = ';';
#else
    const char separator = ':';
#endif
    const char* path = std::getenv("PATH");
    // The new folder goes first so that it wins over an installed PowerShell, and the old value is
    // kept for other lookups. PATH may be unset, and a string must not be built from a null
    // pointer. The text is put together before the variable is changed, because the change can
    // invalidate the pointer from getenv.
    testing::set_test_env("PATH", bin.string() + separator + (path != nullptr ? path : ""));
    // Output and exit status travel through environment variables, which the started program
    // inherits.
    const auto stand_in = [](const std::string& output, const std::string& status = "0") {
        testing::set_test_env("ZEDO_TEST_STAND_IN_OUTPUT", output);
        testing::set_test_env("ZEDO_TEST_STAND_IN_STATUS", status);
    };
    // Surrounding blanks and the capital letter are accepted.
    stand_in(" False ");
    EXPECT_FALSE(paragraph_marks_shown(document, &client));
    // Text that is neither true nor false is an error. Reading it as false would turn a failed
    // probe into a wrong answer.
    stand_in("maybe");
    EXPECT_EQ(value_error_message([&] { paragraph_marks_shown(document, &client); }, "accepted"),
              "PowerShell WPS setting probe returned 'maybe'");
    // A non-zero exit status is reported together with the output, so the cause stays visible.
    stand_in("broken", "3");
    EXPECT_EQ(value_error_message([&] { paragraph_marks_shown(document, &client); }, "accepted"),
              "PowerShell WPS setting probe failed: exit code 3: broken");
}

} // namespace
} // namespace zedo::subjects

namespace zedo::subjects {
namespace {

// The packaging chapter: its answer is a whole file WPP.zip holding the presentation, which any ZIP tool may
// have written.
struct PackagingChapter {
    // Declared first because the asset path below is built from it.
    testing::TempDir temp;
    fs::path assets = temp / "assets";
    Value record;
    // Initialised before the constructor body runs, which uses it for the patch file, the expected
    // folder and the manifest entry alike.
    std::string reference = packaged(testing::ZipBuilder::DEFLATED);

    // Static, so the initialiser above can use it and the test can pack the same content with
    // another method.
    static std::string packaged(std::uint16_t method) {
        testing::ZipBuilder zip;
        zip.file("WPP.pptx", "presentation bytes", method);
        return zip.build();
    }

    // The presentation itself is not patched here. The manifest's one change is the added archive,
    // so the score is decided by a single part.
    PackagingChapter() {
        testing::ZipBuilder deck;
        deck.file("ppt/presentation.xml", "<p/>");
        const std::string material = deck.build();
        write(assets / "ch/m/WPP.pptx", material);
        write(assets / "ch/p/WPP.zip", reference);
        const fs::path expected = temp / "expected";
        write(expected / "WPP.pptx", material);
        write(expected / "WPP.zip", reference);
        Map manifest;
        manifest["schema_version"] = Value(1);
        manifest["candidate_sha256"] = Value(base::sha256_hex(material));
        // The expected presentation is the unchanged material, so this digest describes the file
        // the candidate starts with.
        manifest["answer_content_sha256"] = Value(wps_word_scoring::_archive_content_sha256(expected / "WPP.pptx"));
        // Records size and digest of the reference archive. The last step of the test below
        // depends on that digest.
        manifest["file_replace"] = Value::list({payload_entry("WPP.zip", "WPP.zip", reference)});
        manifest["answer_tree_content_sha256"] = Value(chapter_logical_folder_digest(expected, "WPP.pptx"));
        write(assets / "ch/p/manifest.json", base::json::dumps_canonical(Value(std::move(manifest))));
        record = base::json::parse(R"({"id": "WPSPRESENT-CH231", "section_code": "wps_presentation",
          "internal_id": 28136, "source_question_id": "WPSPRESENT-Q001", "candidate_file": "WPP.pptx",
          "materials_dir": "ch/m", "answer_patch_dir": "ch/p", "score_tenths": 10, "prompt": "文件打包",
          "score_rows": [{"ordinal": 1, "max_tenths": 10}]})");
        const Value materials = Value::list({file_entry("WPP.pptx", material)});
        record.as_map()["material_files"] = materials;
        record.as_map()["material_sha256"] = Value(chapter_files_digest(materials));
        register_wps_chapter_source_bank_loader("wps_presentation", [](const fs::path&) {
            return base::json::parse(R"([{"id": "WPSPRESENT-Q001", "ordinal": 1, "candidate_presentation": "WPP.pptx"}])");
        });
    }
};

TEST(WpsChapterSession, PackagedPresentationCountsWhateverToolPackedIt) {
    PackagingChapter chapter;
    WpsChapterSession session(chapter.temp / "work", chapter.record, chapter.assets);
    // The answer is installed and then marked as opened, so the scores below come from the
    // comparison and not from the trusted snapshot.
    session.apply_full_score_answer();
    session.mark_candidate_opened();
    const fs::path zip = session.candidate_folder() / "WPP.zip";
    EXPECT_EQ(member(session.score(), "earned_units"), 10);
    // The archive still has the exact bytes of the answer, so the ordinary check succeeds and the
    // field for the lenient comparison stays absent.
    EXPECT_EQ(session.score().get("chapter_zip_payload_equivalent"), nullptr);

    write(zip, PackagingChapter::packaged(testing::ZipBuilder::STORED));
    // The archive now has other bytes but the same member and content. The ordinary digest no
    // longer fits, and the comparison of the payload accepts it and says so in the result.
    const Value repacked = session.score();
    EXPECT_EQ(member(repacked, "earned_units"), 10);
    EXPECT_TRUE(repacked.get("chapter_zip_payload_equivalent")->as_bool());

    // The same file for any other chapter fails its check.
    Value other = chapter.record;
    // Everything except the chapter id stays the same, which shows that the lenient comparison is
    // tied to this one chapter. With a single part to hold, failing it means 0 of 10.
    other.as_map()["id"] = Value("WPSPRESENT-CH230");
    WpsChapterSession plain(chapter.temp / "work", other, chapter.assets);
    plain.apply_full_score_answer();
    plain.mark_candidate_opened();
    write(plain.candidate_folder() / "WPP.zip", PackagingChapter::packaged(testing::ZipBuilder::STORED));
    EXPECT_EQ(member(plain.score(), "earned_units"), 0);

    // A reference that no longer has its approved digest is refused.
    write(chapter.assets / "ch/p/WPP.zip", PackagingChapter::packaged(testing::ZipBuilder::STORED));
    // The candidate file and the changed reference now have identical bytes, and scoring still
    // refuses: the reference has to match the digest in the manifest before it may serve as a
    // measure.
    EXPECT_EQ(value_error_message([&] { session.score(); }, "accepted"),
              "chapter ZIP reference payload differs from its approved hash");
}

} // namespace
} // namespace zedo::subjects

namespace zedo::subjects {
namespace {

// A scorer of an explicitly scored chapter that records what it was asked to score.
class RecordingScorer : public ChapterRuleScorer {
public:
    // Static because the provider creates the scorer and the session uses it, so the test has no
    // access to the object. The list is never cleared, so it keeps growing over the life of the
    // process.
    inline static std::vector<std::pair<fs::path, Value>> calls;
    Value score(const fs::path& document, const Value& rules) override {
        // Stores the arguments and returns a fixed result of 25 out of 50 hundredths, whatever the
        // document contains.
        calls.emplace_back(document, rules);
        return base::json::parse(R"({"rows": [
           {"rule_id": "r1", "status": "correct", "max_hundredths": 25, "earned_hundredths": 25, "max_units": 2.5,
            "earned_units": 2.5, "logic": "", "knowledge_point": "", "requirement": "", "standard_answer": "",
            "candidate_answer": ""},
           {"rule_id": "r2", "status": "wrong", "max_hundredths": 25, "earned_hundredths": 0, "max_units": 2.5,
            "earned_units": 0, "logic": "", "knowledge_point": "", "requirement": "", "standard_answer": "",
            "candidate_answer": ""}],
          "max_hundredths": 50, "earned_hundredths": 25, "max_units": 5, "earned_units": 2.5, "incomplete_count": 0})");
    }
};

TEST(WpsChapterSession, ExplicitlyScoredChaptersUseTheirScorerOnTheScoreCopyAndNothingElse) {
    testing::TempDir temp;
    testing::ZipBuilder zip;
    // The document just has to be a ZIP package with a main part; the fake scorer never reads it.
    zip.file("word/document.xml", "<w:document/>");
    const std::string material = zip.build();
    write(temp / "assets/ch/m/WPS.docx", material);
    // A manifest without changes: the expected score of 25 cannot come from the patch.
    write(temp / "assets/ch/p/manifest.json", R"({"schema_version": 1})");
    register_wps_chapter_source_bank_loader("wps_word", [](const fs::path&) {
        return base::json::parse(R"([{"id": "WPSWORD-Q001", "ordinal": 1, "candidate_document": "WPS.docx"}])");
    });
    // The provider returns the record's rules unchanged, as validation requires.
    register_chapter_scoring_provider(
        WORD_CHAPTER_RULES,
        {[](const Value& record, const std::optional<fs::path>&) { return *record.get("scoring_rules"); },
         [](const Value&, const std::optional<fs::path>&) { return std::make_unique<RecordingScorer>(); }});
    // The amounts have to agree for the record to be accepted: 2.5 + 2.5 units are 50 hundredths.
    // The declared rule ids follow the order of the rules.
    Value record = base::json::parse(R"({"id": "WPSWORD-CH233", "section_code": "wps_word", "internal_id": 37524,
      "source_question_id": "WPSWORD-Q001", "candidate_file": "WPS.docx", "materials_dir": "ch/m",
      "answer_patch_dir": "ch/p", "score_tenths": 5, "score_hundredths": 50, "prompt": "自动编号",
      "scoring_rules": [{"id": "r1", "score_units": 2.5}, {"id": "r2", "score_units": 2.5}],
      "chapter_scoring": {"schema_version": 1, "kind": "word_chapter_rules", "source_question_id": "WPSWORD-Q001",
                          "rule_ids": ["r1", "r2"]},
      "score_rows": [{"ordinal": 1, "max_tenths": 5}]})");
    const Value materials = Value::list({file_entry("WPS.docx", material)});
    record.as_map()["material_files"] = materials;
    // The materials must match their digest, because this test really installs them before
    // scoring.
    record.as_map()["material_sha256"] = Value(chapter_files_digest(materials));

    WpsChapterSession session(temp / "work", record, temp / "assets");
    // Extraction leaves the folder in the state that another chapter would score as untouched
    // material with zero points. The 25 hundredths below show that the scorer decided.
    session.extract_resources();
    const Value result = session.score();  // the material snapshot is never consulted
    EXPECT_EQ(result.get("earned_hundredths")->as_int64(), 25);
    EXPECT_EQ(result.get("reference_snapshot_kind"), nullptr);
    // Must stop the test on failure, since front() on an empty list is undefined. It also proves
    // that scoring asked the scorer once.
    ASSERT_EQ(RecordingScorer::calls.size(), 1U);
    const auto& [scored, rules] = RecordingScorer::calls.front();
    EXPECT_EQ(scored.filename(), "WPS.docx");
    EXPECT_NE(scored.parent_path(), session.candidate_folder());  // a verified copy, not the live folder
    // The scorer received the same rules as the record declares, compared through their canonical
    // text.
    EXPECT_EQ(base::json::dumps_canonical(rules), base::json::dumps_canonical(*record.get("scoring_rules")));
}

} // namespace
} // namespace zedo::subjects
