/*
 * Checks the rule that compares a presentation with the archive lying beside it. Candidate sets up
 * a temporary folder with WPP.pptx and its video, a test adds WPP.zip with chosen members, and
 * score or failure runs the rule on the folder. The archive must be written before scoring, since
 * a missing one gives "incomplete" while a faulty one gives "wrong". The last test needs no files
 * and checks which rule shapes are refused.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "base/codepage.h"
#include "base/errors.h"
#include "base/json.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"
#include "wps_presentation_scoring/pptx_fixture.h"
#include "wps_presentation_scoring/rules/artifacts.h"

using namespace zedo::wps_presentation_scoring;
using zedo::testing::TempDir;
using zedo::testing::ZipBuilder;

namespace {

namespace fs = std::filesystem;

std::string json(const zedo::base::Value& value) { return zedo::base::json::dumps_canonical(value); }

// A presentation whose one slide plays the video `video_name`, linked from its own folder or embedded in the
// package; `title` varies it.
std::string deck_bytes(const TempDir& dir, const std::string& video_name, const std::string& title = "Demo",
                       bool embedded = false)
{
    // The picture refers to its video through rId8, which the relationships part set below must
    // define.
    auto parts = zedo::testing::minimal_presentation(
        zedo::testing::shape_xml("Title", "<a:p><a:r><a:t>" + title + "</a:t></a:r></a:p>", 2) +
        R"(<p:pic><p:nvPicPr><p:cNvPr id="8" name="Movie"/><p:cNvPicPr/><p:nvPr><a:videoFile r:link="rId8"/></p:nvPr></p:nvPicPr>)"
        R"(<p:blipFill/><p:spPr/></p:pic>)");
    // The linked path names a folder outside the temporary directory, so the file name is what
    // ties it to the sibling video. The embedded target is relative to ppt/slides and leads to
    // ppt/media.
    const std::string target = embedded ? "../media/" + video_name : "C:\\clips\\" + video_name;
    // This replaces the fixture's whole relationships part, so the layout link is repeated.
    parts.parts["ppt/slides/_rels/slide1.xml.rels"] = zedo::testing::relationships_xml(
        {{"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml", false}, {"rId8", "video", target, !embedded}});
    // The embedded bytes differ from MOVIE on purpose, so a test can tell whether the archive is
    // compared with the sibling file or with the embedded part. The new extension also needs a
    // content type default.
    if (embedded) {
        parts.parts["ppt/media/" + video_name] = "embedded " + video_name;
        parts.defaults["mp4"] = "video/mp4";
    }
    const fs::path path = dir / "built.pptx";
    parts.write(path);
    std::string bytes;
    {
        // Closed before the removal: Windows removes no file that is still open.
        std::ifstream in(path, std::ios::binary);
        // Stream buffer iterators copy raw bytes and skip no whitespace, which formatted reading
        // would do.
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    fs::remove(path);
    return bytes;
}

// The temporary stream closes at the end of the statement, so the bytes are on disk before the
// next step. An existing file is overwritten, which a test uses to alter the video.
void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

const std::string MOVIE = "not really a movie, but bytes to compare";

// No archive is made here; each test packs its own. The folder is the first member, so it exists
// before the other members and outlives them.
struct Candidate {
    TempDir dir;
    fs::path pptx;
    std::string deck;
    explicit Candidate(const std::string& video = "intro.mp4", bool embedded = false)
    {
        pptx = dir / "WPP.pptx";
        // Names are UTF-8 in this file. u8path keeps a Chinese name intact on Windows, where a
        // plain narrow string would be read in the active code page.
        write(dir / fs::u8path(video), MOVIE);
        // The exact bytes are kept so that a test can pack an identical copy.
        deck = deck_bytes(dir, video, "Demo", embedded);
        write(pptx, deck);
    }
    RuleResult score(const std::string& aspect = "archive_valid", const std::string& expected = "true") const
    {
        // The expected value is inserted as raw JSON, so a text needs its own quotes, as in
        // "WPP.pptx" with the quotes included, while the aspect is quoted here.
        return evaluate_candidate_artifact(
            pptx, zedo::base::json::parse(R"({"rule_id":"Q002-R020","type":"candidate_artifact","selector":{"aspect":")" +
                                          aspect + R"("},"expected":)" + expected + "}"));
    }
    std::string failure() const
    {
        // EXPECT is used because ASSERT cannot return from a function with a result. If there is
        // no message, the whole actual value is returned, so the caller's mismatch shows what came
        // back.
        const RuleResult result = score();
        EXPECT_EQ(result.status, "wrong");
        EXPECT_EQ(result.diagnostic, "candidate archive failed validation");
        const auto* message = result.actual.get("message");
        return message != nullptr ? message->as_text() : json(result.actual);
    }
};

} // namespace

TEST(CandidateArtifact, MissingArchiveIsIncomplete)
{
    Candidate candidate;
    RuleResult result = candidate.score();
    EXPECT_EQ(result.status, "incomplete");
    EXPECT_EQ(json(result.actual), R"({"candidate_issue":"missing-WPP.zip"})");
    EXPECT_EQ(result.diagnostic, "required sibling archive does not exist");
    // A directory with the archive's name must not pass for the archive.
    fs::create_directory(candidate.dir / "WPP.zip");
    EXPECT_EQ(candidate.score().status, "incomplete");
}

TEST(CandidateArtifact, MatchingArchivePassesEveryAspect)
{
    Candidate candidate;
    ZipBuilder zip;
    zip.file("WPP.pptx", candidate.deck);
    zip.file("intro.mp4", MOVIE);
    zip.write(candidate.dir / "WPP.zip");
    // Each expected string serves twice: as JSON inside the rule and as the canonical text of the
    // actual value.
    for (const auto& [aspect, expected] : std::vector<std::pair<std::string, std::string>>{
             {"archive_valid", "true"}, {"presentation_member", R"("WPP.pptx")"}, {"media_member", R"(".mp4")"}}) {
        const RuleResult result = candidate.score(aspect, expected);
        EXPECT_EQ(result.status, "correct") << json(result.actual);
        EXPECT_EQ(json(result.actual), expected);
        EXPECT_EQ(result.rule_type, "candidate_artifact");
    }
}

TEST(CandidateArtifact, ArchiveFaultsAreWrongWithTheirMessage)
{
    // The data "deck" is a marker that the loop replaces with the candidate's own presentation.
    // The cases also fix the order of the checks: a.mp4 with A.MP4 lacks a presentation too, yet
    // the duplicate names must be reported first.
    const struct {
        std::vector<std::pair<std::string, std::string>> members;
        const char* message;
    } cases[] = {
        {{{"WPP.pptx", "deck"}, {"intro.mp4", MOVIE}, {"notes.txt", "x"}}, "archive must contain exactly WPP.pptx and one MP4"},
        {{{"wpp.pptx", "deck"}, {"intro.mp4", MOVIE}}, "archive must contain exactly WPP.pptx and one MP4"},
        {{{"a.mp4", MOVIE}, {"A.MP4", MOVIE}}, "archive contains duplicate or case-alias names"},
        {{{"WPP.pptx", "deck"}, {"../intro.mp4", MOVIE}}, "archive contains an unsafe member name"},
        {{{"WPP.pptx", "deck"}, {"clips\\intro.mp4", MOVIE}}, "archive contains an unsafe member name"},
        {{{"WPP.pptx", "deck"}, {"other.mp4", MOVIE}}, "archive MP4 name does not match the declared candidate video"},
        // A linked video is part of the presentation's meaning, so the packed copy differs first.
        {{{"WPP.pptx", "deck"}, {"intro.mp4", MOVIE + "!"}}, "nested WPP.pptx is not semantically equal to the candidate"},
    };
    for (const auto& item : cases) {
        // A new folder for each case keeps one archive from affecting the next.
        Candidate candidate;
        ZipBuilder zip;
        for (const auto& [name, data] : item.members) {
            zip.file(name, data == "deck" ? candidate.deck : data);
        }
        zip.write(candidate.dir / "WPP.zip");
        EXPECT_EQ(candidate.failure(), item.message);
    }
}

TEST(CandidateArtifact, RatioLimitAppliesAboveOneMebibyte)
{
    Candidate bomb;
    ZipBuilder zip;
    zip.file("WPP.pptx", bomb.deck);
    // The entry is added empty, and its compressed stream, size and checksum are then set by hand
    // through the reference. The three must agree, and must be set before write, or the archive
    // could fail for another reason than its ratio.
    auto& zeros = zip.file("intro.mp4", "", ZipBuilder::DEFLATED);
    zeros.compressed = zedo::testing::zip_deflate_zeros(2u << 20);
    zeros.uncompressed_size = 2u << 20;
    zeros.crc = zedo::testing::zip_crc_of_zeros(2u << 20);
    zip.write(bomb.dir / "WPP.zip");
    EXPECT_EQ(bomb.failure(), "archive compression ratio exceeds limit");

    // The video is embedded here because, with a linked one, the altered copy would already make
    // the presentations differ and hide the result of the ratio check.
    Candidate small("media1.mp4", true);
    ZipBuilder exact;
    exact.file("WPP.pptx", small.deck);
    auto& mebibyte = exact.file("media1.mp4", "", ZipBuilder::DEFLATED);
    // 1u << 20 is 1,048,576 bytes, exactly the bound, so the limit must not apply yet. The first
    // archive used twice that.
    mebibyte.compressed = zedo::testing::zip_deflate_zeros(1u << 20);
    mebibyte.uncompressed_size = 1u << 20;
    mebibyte.crc = zedo::testing::zip_crc_of_zeros(1u << 20);
    exact.write(small.dir / "WPP.zip");
    // The ratio passes; the zeros are then not the candidate's video.
    EXPECT_EQ(small.failure(), "archive MP4 does not match the declared candidate video");
}

TEST(CandidateArtifact, EmbeddedVideoMustEqualTheSiblingFile)
{
    Candidate candidate("media1.mp4", true);
    ZipBuilder zip;
    zip.file("WPP.pptx", candidate.deck);
    zip.file("media1.mp4", MOVIE);
    zip.write(candidate.dir / "WPP.zip");
    // This passes although the embedded part holds other bytes, so the sibling file is the
    // reference for the archive's video.
    EXPECT_EQ(candidate.score().status, "correct");
    // Only the last byte changes and the length stays the same, so comparing sizes would not be
    // enough.
    write(candidate.dir / "media1.mp4", MOVIE.substr(0, MOVIE.size() - 1) + "?");
    EXPECT_EQ(candidate.failure(), "archive MP4 does not match the declared candidate video");
    fs::remove(candidate.dir / "media1.mp4");
    EXPECT_EQ(candidate.failure(), "declared candidate video is missing or unsafe");
}

TEST(CandidateArtifact, GbkMemberNameMatchesTheDeclaredChineseVideo)
{
    const std::string name = "宣传片.mp4";
    Candidate candidate(name);
    ZipBuilder zip;
    zip.file("WPP.pptx", candidate.deck);
    // The member name is stored as GBK bytes while the deck and the file on disk use Unicode, so
    // the rule has to decode the name before it can match.
    zip.file(zedo::base::encode_text(name, "gbk"), MOVIE);
    zip.write(candidate.dir / "WPP.zip");
    const RuleResult result = candidate.score();
    EXPECT_EQ(result.status, "correct") << json(result.actual);
}

TEST(CandidateArtifact, StalePackedPresentationIsNotTheCandidate)
{
    Candidate candidate;
    ZipBuilder zip;
    // The packed deck differs in its title alone and the video is right, so the mismatch must come
    // from the slide content. deck_bytes uses its own temporary file name and leaves WPP.pptx
    // untouched.
    zip.file("WPP.pptx", deck_bytes(candidate.dir, "intro.mp4", "Older title"));
    zip.file("intro.mp4", MOVIE);
    zip.write(candidate.dir / "WPP.zip");
    EXPECT_EQ(candidate.failure(), "nested WPP.pptx is not semantically equal to the candidate");
}

TEST(CandidateArtifact, RuleShapeIsFixed)
{
    // The values are matched strictly: "mp4" without the dot is refused, and so is the number 1
    // where true is required.
    const struct {
        const char* rule;
        const char* message;
    } cases[] = {
        {R"([1])", "artifact rule must be a dictionary"},
        {R"({"selector":{"aspect":"archive_valid","x":1},"expected":true})", "artifact selector requires only aspect"},
        {R"({"selector":{"aspect":"size"},"expected":true})", "unsupported artifact aspect"},
        {R"({"selector":{"aspect":"media_member"},"expected":"mp4"})", "artifact expected value is fixed by its aspect"},
        {R"({"selector":{"aspect":"archive_valid"},"expected":1})", "artifact expected value is fixed by its aspect"},
    };
    for (const auto& item : cases) {
        try {
            validate_candidate_artifact_rule(zedo::base::json::parse(item.rule));
            // Reached only when nothing was thrown. It records the rule and lets the remaining
            // cases run.
            ADD_FAILURE() << item.rule;
        } catch (const zedo::base::ValueError& error) {
            EXPECT_STREQ(error.what(), item.message);
        }
    }
}
