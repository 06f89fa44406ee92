/*
 * Builds small Word documents from XML strings, scores them against a question bank kept in a
 * temporary directory, and checks the texts, statuses and points of the resulting rows. The
 * fixture writes the bank before each test; its score helper then takes a record from the bank in
 * memory, writes the document and runs a new scorer that checks the record against the bank on
 * disk. A test that edits the bank in memory must therefore write it again, or the two sides
 * disagree. Faults in a document show up as incomplete rows, while a bad record, rule list or bank
 * is expected to raise an error, and the later tests check those errors and the general chapter
 * entry points.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/json.h"
#include "chapter_bank_fixture.h"
#include "subjects/office_chapters/bank.h"
#include "subjects/office_chapters/scoring.h"
#include "subjects/office_chapters/word_scoring.h"
#include "support/temp_dir.h"
#include "support/value_error.h"
#include "word_chapter_fixture.h"
#include "wps_word_scoring/docx_fixture.h"

using zedo::base::Value;
using zedo::base::json::dumps_canonical;
using zedo::base::json::parse;
using namespace zedo::subjects;
using namespace zedo::testing;

namespace {

namespace fs = std::filesystem;
using Change = std::function<void(Value&)>;

// Returns a reference into the map, so nested calls can reach deep into a record or bank and
// change it in place.
Value& member(Value& map, const char* key) {
    return map.as_map()[key];
}

std::string failure_of(const std::function<void()>& call) {
    return zedo::testing::value_error_message(call, "no error");
}

// The content goes into the XML without escaping, so callers must not pass characters such as & or
// <.
std::string text(const std::string& content) {
    return "<w:r><w:t>" + content + "</w:t></w:r>";
}

// The properties are raw XML placed inside w:pPr, which is how callers add a style, numbering or
// an indent to an otherwise plain paragraph.
std::string paragraph(const std::string& content, const std::string& properties = "") {
    return "<w:p><w:pPr>" + properties + "</w:pPr>" + text(content) + "</w:p>";
}

// Numbering is itself a paragraph property, so it is passed on through the properties argument
// with the caller's own XML after it. Levels count from 0.
std::string list_item(const std::string& content, int num_id, int level, const std::string& properties = "") {
    return paragraph(content, "<w:numPr><w:ilvl w:val=\"" + std::to_string(level) + "\"/><w:numId w:val=\"" +
                                  std::to_string(num_id) + "\"/></w:numPr>" + properties);
}

// In the level text, %1 stands for the current number of level 0, so "%1、" with chineseCounting
// shows 一、 for the first item. Counting starts at 1 unless the num overrides it. The extra XML
// goes inside the level and carries its indent or the legal-style switch.
std::string level(int ilvl, const std::string& format, const std::string& level_text, const std::string& extra = "") {
    return "<w:lvl w:ilvl=\"" + std::to_string(ilvl) + "\"><w:start w:val=\"1\"/><w:numFmt w:val=\"" + format +
           "\"/><w:lvlText w:val=\"" + level_text + "\"/>" + extra + "</w:lvl>";
}

// One abstract list with the given levels, used by num 1.
std::string numbering(const std::string& levels, const std::string& num_extra = "") {
    // The extra XML lands inside w:num, after its link to the abstract list. That is the place for
    // level overrides, and since it is raw text a caller can also close this num and open another
    // one.
    return docx_part("w:numbering", "<w:abstractNum w:abstractNumId=\"0\">" + levels +
                                        "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/>" +
                                        num_extra + "</w:num>");
}

// Short access to a score result. The references from row and detail point into the result held
// here, so they must not outlive the object; answer returns a copy and can be used on a temporary.
struct Scored {
    Value result;
    const Value& row(std::size_t index = 0) const { return result.get("rows")->items()[index]; }
    const Value& detail(std::size_t index, std::size_t row_index = 0) const {
        return row(row_index).get("details")->items()[index];
    }
    std::string answer(std::size_t index, std::size_t row_index = 0) const {
        return detail(index, row_index).get("candidate_answer")->as_text();
    }
};

class WordChapter : public ::testing::Test {
protected:
    // Each test gets its own directory and bank file, so changes made to the bank by one test
    // can't reach another.
    void SetUp() override { write_word_source_bank(m_dir.path(), m_bank); }

    // The document is written under the same name each time, so a later call replaces the earlier
    // one. The parts come by value, which lets a test change its own set and score again. The
    // rules passed on are the record's own, because the scorer rejects a list that differs from
    // them.
    Scored score(const std::string& id, DocxParts parts) {
        const Value record = word_chapter_record(id, m_bank);
        parts.write(m_dir / "WPS.docx");
        WpsChapterWordScorer scorer(record, m_dir.path());
        return {scorer.score(m_dir / "WPS.docx", *record.get("scoring_rules"))};
    }

    TempDir m_dir;
    // The bank in memory, from which records are taken. Editing it leaves the file in the
    // directory as it was until write_word_source_bank is called again.
    Value m_bank = word_source_bank();
};

// This text runs on past the words that the row names, which end at 填写, so the target paragraph
// has to be found even with more text after them.
const char* const CH232_FIRST = "本人在考前14天如实填写健康卡";
const char* const CH232_SECOND = "考试过程中不得交谈";

// The order and the number of items matter: the last one is the fourth in the list, so its label
// is expected to show 4.
const std::vector<std::string> CH233_ITEMS = {"嘎所又被称为声音大歌，", "嘎嘛被称柔声大歌，", "嘎想又称伦理大歌，",
                                              "嘎吉又叫叙事大歌，"};

// Puts all four items in one decimal list at level 0 under an unnumbered title. The last item is
// the one whose indent is judged, so last_runs can replace its runs to test mixed or styled font
// sizes.
DocxParts ch233_document(const std::string& level_text, const std::string& indent, const std::string& last_runs = "") {
    std::string body = paragraph("侗族大歌");
    for (std::size_t i = 0; i < CH233_ITEMS.size(); ++i) {
        // The last item is written out by hand when runs are given, because list_item would wrap
        // them in another run as plain text. It keeps the same numbering and indent.
        body += i + 1 < CH233_ITEMS.size() || last_runs.empty()
                    ? list_item(CH233_ITEMS[i], 1, 0, indent)
                    : "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>" + indent + "</w:pPr>" +
                          last_runs + "</w:p>";
    }
    DocxParts parts = docx_with_body(body);
    parts.parts["word/numbering.xml"] = numbering(level(0, "decimal", level_text));
    // An indent given in twips can only be turned into characters when the font size is known, so
    // the defaults supply one for runs that name none.
    parts.parts["word/styles.xml"] = docx_part(
        "w:styles", "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"24\"/></w:rPr></w:rPrDefault></w:docDefaults>");
    return parts;
}

} // namespace

TEST_F(WordChapter, Ch232ChineseCountingListAtLevelZero) {
    // The unnumbered title must not use up a number: the first list item still counts as 1 and the
    // second as 2.
    DocxParts right = docx_with_body(paragraph("须知") + list_item(CH232_FIRST, 1, 0) + list_item(CH232_SECOND, 1, 0));
    right.parts["word/numbering.xml"] = numbering(level(0, "chineseCounting", "%1、"));
    const Scored correct = score("WPSWORD-CH232", right);
    EXPECT_EQ(correct.row().get("status")->as_text(), "correct");
    // The row is scored as a whole: 100 when both paragraphs match, and 0 further down when they
    // don't.
    EXPECT_EQ(correct.row().get("earned_hundredths")->as_int64(), 100);
    // An answer shows the label as the reader sees it, followed in brackets by the first numerals
    // of the number format. The bracket tells apart formats whose labels might look alike.
    EXPECT_EQ(correct.row().get("candidate_answer")->as_text(), "一、（一, 二, 三…）；二、（一, 二, 三…）");
    EXPECT_EQ(correct.row().get("standard_answer")->as_text(), "等于：一、；等于：二、");
    EXPECT_EQ(correct.detail(0).get("requirement")->as_text(), "\"本人在考前14天如实填写\"自动编号样式");
    // The logic of a detail joins it to the next one, so the last detail has an empty text.
    EXPECT_EQ(correct.detail(0).get("logic")->as_text(), "并且");
    EXPECT_EQ(correct.detail(1).get("logic")->as_text(), "");
    EXPECT_EQ(correct.row().get("logic")->as_text(), "并且");
    // One unit is ten hundredths, so the 100 hundredths of this row are 10.0 units.
    EXPECT_EQ(dumps_canonical(*correct.result.get("max_units")), "10.0");

    // Another program's code for a list that shows 一、二、 is the same list; digits or other numerals are not.
    for (const auto& [format, status] : {std::pair{"taiwaneseCountingThousand", "correct"},
                                         std::pair{"chineseCountingThousand", "correct"},
                                         std::pair{"decimal", "wrong"}, std::pair{"chineseLegalSimplified", "wrong"}}) {
        // The body stays the same and just the number format changes, so a different status can
        // come from nothing else.
        right.parts["word/numbering.xml"] = numbering(level(0, format, "%1、"));
        EXPECT_EQ(score("WPSWORD-CH232", right).row().get("status")->as_text(), status) << format;
    }

    // The numerals are right here but the mark after them is not, which is enough to lose the row.
    right.parts["word/numbering.xml"] = numbering(level(0, "chineseCounting", "%1."));
    const Scored wrong = score("WPSWORD-CH232", right);
    EXPECT_EQ(wrong.row().get("status")->as_text(), "wrong");
    EXPECT_EQ(wrong.row().get("earned_hundredths")->as_int64(), 0);
    EXPECT_EQ(wrong.answer(0), "一.（一, 二, 三…）");
}

TEST_F(WordChapter, CountsFollowLevelsAndRestartDeeperOnes) {
    // The level-1 items do not break the level-0 count; a new level-0 item restarts level 1; an unnumbered
    // target shows that it has no numbering.
    const std::string levels = level(0, "chineseCounting", "%1、") + level(1, "decimal", "%1)");
    // Traced through the list: 总则 is 一、, 甲 is 1) and 乙 is 2). The first target is then the second
    // item of level 0 and shows 二、, while the second target starts level 1 again at 1) instead of
    // going on to 3).
    DocxParts parts = docx_with_body(list_item("总则", 1, 0) + list_item("甲", 1, 1) + list_item("乙", 1, 1) +
                                     list_item(CH232_FIRST, 1, 0) + list_item(CH232_SECOND, 1, 1));
    parts.parts["word/numbering.xml"] = numbering(levels);
    const Scored counted = score("WPSWORD-CH232", parts);
    EXPECT_EQ(counted.answer(0), "二、（一, 二, 三…）");
    EXPECT_EQ(counted.answer(1), "1)（1, 2, 3…）");
    // The numbers are worked out correctly, but the row wants 一、 and 二、, so the outcome is wrong
    // and not incomplete.
    EXPECT_EQ(counted.row().get("status")->as_text(), "wrong");

    parts = docx_with_body(list_item(CH232_FIRST, 1, 0) + paragraph(CH232_SECOND));
    // The override belongs to the num and beats the start value of 1 in the abstract list, so the
    // first item shows 五、.
    parts.parts["word/numbering.xml"] =
        numbering(levels, "<w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"5\"/></w:lvlOverride>");
    const Scored overridden = score("WPSWORD-CH232", parts);
    EXPECT_EQ(overridden.answer(0), "五、（一, 二, 三…）");
    // A target without numbering is a plain wrong answer with its own text, not a fault in the
    // document.
    EXPECT_EQ(overridden.answer(1), "未设置自动编号");
}

TEST_F(WordChapter, LevelFormatsAndNumberingFromParagraphStyles) {
    // A legal-style level counts as decimal, a null level text shows no text, and a paragraph style may carry
    // the numbering, which the paragraph's own numId 0 switches off.
    const std::string listed_style = docx_part(
        "w:styles", "<w:style w:type=\"paragraph\" w:styleId=\"L\"><w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr>"
                    "</w:pPr></w:style>");
    const std::string styled = "<w:pStyle w:val=\"L\"/>";
    // Each case gives the levels, the first paragraph and its expected answer. w:isLgl without a
    // value counts as on and turns 一、 into 1、, while "off" leaves the format alone. With w:null
    // set, the given "%1." is ignored and just the numerals in brackets remain. The style names no
    // level, so level 0 applies.
    const std::vector<std::tuple<std::string, std::string, const char*>> cases = {
        {level(0, "chineseCounting", "%1、", "<w:isLgl/>"), paragraph(CH232_FIRST, styled), "1、（1, 2, 3…）"},
        {level(0, "chineseCounting", "%1、", "<w:isLgl w:val=\"off\"/>"), paragraph(CH232_FIRST, styled),
         "一、（一, 二, 三…）"},
        {"<w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"decimal\"/><w:lvlText w:null=\"1\" w:val=\"%1.\"/></w:lvl>",
         paragraph(CH232_FIRST, styled), "（1, 2, 3…）"},
        {level(0, "chineseCounting", "%1、"),
         paragraph(CH232_FIRST, styled + "<w:numPr><w:numId w:val=\"0\"/></w:numPr>"), "未设置自动编号"},
    };
    for (const auto& [levels, first, answer] : cases) {
        // The second paragraph is plain and is there so that the row finds both of its targets;
        // the case itself is about the first answer.
        DocxParts parts = docx_with_body(first + paragraph(CH232_SECOND));
        parts.parts["word/numbering.xml"] = numbering(levels);
        parts.parts["word/styles.xml"] = listed_style;
        EXPECT_EQ(score("WPSWORD-CH232", parts).answer(0), answer) << answer;
    }
}

TEST_F(WordChapter, FaultyNumberingDefinitionsMakeTheRowIncomplete) {
    const std::string good = level(0, "chineseCounting", "%1、");
    // The list items ask for num 1 at level 0, and each case breaks one step on the way there: the
    // num, its abstract list, a link to a style, the level or the override. In the last case the
    // extra XML closes the first num and opens a second one with the same id.
    const std::vector<std::pair<std::string, const char*>> cases = {
        {docx_part("w:numbering", ""), "paragraph numbering definition is missing"},
        {docx_part("w:numbering", "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"7\"/></w:num>"),
         "abstract numbering definition is missing"},
        {docx_part("w:numbering", "<w:abstractNum w:abstractNumId=\"0\"><w:numStyleLink w:val=\"x\"/></w:abstractNum>"
                                  "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"),
         "linked numbering styles are not resolved by this chapter profile"},
        {numbering(level(1, "decimal", "%1.")), "numbering level is missing or ambiguous"},
        {numbering(good + good), "numbering level is missing or ambiguous"},
        {numbering(good, "<w:lvlOverride w:ilvl=\"0\"/><w:lvlOverride w:ilvl=\"0\"/>"), "numbering override is ambiguous"},
        {numbering(good, "</w:num><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/>"), "duplicate Word numbering identity"},
    };
    for (const auto& [part, message] : cases) {
        DocxParts parts = docx_with_body(list_item(CH232_FIRST, 1, 0) + list_item(CH232_SECOND, 1, 0));
        parts.parts["word/numbering.xml"] = part;
        const Scored scored = score("WPSWORD-CH232", parts);
        EXPECT_EQ(scored.row().get("status")->as_text(), "incomplete") << message;
        // The fault message takes the place of the candidate answer in both details, since both
        // paragraphs depend on the same definition. The expected answer is still filled in.
        EXPECT_EQ(scored.answer(0), message);
        EXPECT_EQ(scored.answer(1), message);
        EXPECT_EQ(scored.detail(0).get("result")->as_text(), "未完成");
        EXPECT_EQ(scored.detail(0).get("standard_answer")->as_text(), "等于：一、");
        // The count is of rows, not details, so two failed details in one row make 1.
        EXPECT_EQ(scored.result.get("incomplete_count")->as_int64(), 1);
    }
}

TEST_F(WordChapter, Ch233JudgesFirstAndLastItemsAndTheIndent) {
    // w:firstLineChars is in hundredths of a character, so 200 is an indent of two characters.
    const std::string chars = "<w:ind w:firstLineChars=\"200\"/>";
    const Scored full = score("WPSWORD-CH233", ch233_document("%1．", chars));
    EXPECT_EQ(full.row().get("status")->as_text(), "correct");
    EXPECT_EQ(full.row().get("earned_hundredths")->as_int64(), 125);
    EXPECT_EQ(dumps_canonical(*full.row().get("max_units")), "12.5");
    // The row has three details: the number of the first item, the number of the last item and the
    // first-line indent of the last item.
    ASSERT_EQ(full.row().get("details")->items().size(), 3u);
    EXPECT_EQ(full.answer(0), "1．（1, 2, 3…）");
    // The two middle items are not judged themselves but still count, which is why the last label
    // is 4.
    EXPECT_EQ(full.answer(1), "4．（1, 2, 3…）");
    EXPECT_EQ(full.detail(1).get("logic")->as_text(), "并且");
    EXPECT_EQ(full.detail(2).get("requirement")->as_text(), "\"嘎吉又叫叙事大歌\"首行缩进");
    EXPECT_EQ(full.detail(2).get("standard_answer")->as_text(), "等于：2字符");
    EXPECT_EQ(full.answer(2), "2.0字符");

    // The full stop here is the ASCII one, not the full-width one the row expects; the two are
    // different characters and are not treated as equal.
    const Scored ascii_stop = score("WPSWORD-CH233", ch233_document("%1.", chars));
    EXPECT_EQ(ascii_stop.row().get("status")->as_text(), "wrong");
    EXPECT_EQ(ascii_stop.answer(0), "1.（1, 2, 3…）");

    // 480 twips at 12 pt (24 half-points) are two characters; a hanging indent gives none.
    const std::string twips = "<w:ind w:firstLine=\"480\"/>";
    EXPECT_EQ(score("WPSWORD-CH233", ch233_document("%1．", twips)).row().get("status")->as_text(), "correct");
    const Scored hanging = score("WPSWORD-CH233", ch233_document("%1．", "<w:ind w:firstLine=\"480\" w:hanging=\"100\"/>"));
    EXPECT_EQ(hanging.answer(2), "未设置");
    EXPECT_EQ(hanging.row().get("status")->as_text(), "wrong");

    // The list level's hanging indent (as office programs write a new list) holds until the paragraph gives its
    // own first-line indent.
    for (const auto& [indent, status] : {std::pair{twips, "correct"}, std::pair{std::string(), "wrong"}}) {
        // With an empty indent the paragraph has nothing of its own, so the 360 twips of hanging
        // indent from the level apply and the row is wrong. The 480 twips of the other case
        // replace them and give two characters.
        DocxParts listed = ch233_document("%1．", indent);
        listed.parts["word/numbering.xml"] =
            numbering(level(0, "decimal", "%1．", "<w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr>"));
        EXPECT_EQ(score("WPSWORD-CH233", listed).row().get("status")->as_text(), status) << indent;
    }

    // The target text is split over two runs of 12 and 14 points. An indent of 480 twips would be
    // 2 characters at the first size and about 1.7 at the second, so there is no single answer.
    const std::string mixed = "<w:r><w:rPr><w:sz w:val=\"24\"/></w:rPr><w:t>嘎吉又叫</w:t></w:r>"
                              "<w:r><w:rPr><w:sz w:val=\"28\"/></w:rPr><w:t>叙事大歌</w:t></w:r>";
    const Scored incomplete = score("WPSWORD-CH233", ch233_document("%1．", twips, mixed));
    // The two numbering details are fine in this document, but one undecided detail makes the
    // whole row incomplete.
    EXPECT_EQ(incomplete.row().get("status")->as_text(), "incomplete");
    EXPECT_EQ(incomplete.answer(2), "effective target font size is missing or mixed");
    EXPECT_EQ(incomplete.detail(2).get("requirement")->as_text(), "\"嘎吉又叫叙事大歌\"首行缩进");
}

TEST_F(WordChapter, FontSizeFollowsRunCharacterAndParagraphStyles) {
    // The run's size comes from its character style, the paragraph style or the defaults, in that order.
    const std::string styles =
        "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"40\"/></w:rPr></w:rPrDefault></w:docDefaults>"
        "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:rPr><w:sz w:val=\"24\"/></w:rPr></w:style>"
        "<w:style w:type=\"character\" w:styleId=\"Big\"><w:basedOn w:val=\"Base\"/></w:style>"
        "<w:style w:type=\"character\" w:styleId=\"Base\"><w:rPr><w:sz w:val=\"48\"/></w:rPr></w:style>";
    // The indent stays at 480 twips, so the answer reveals the size that was used. Size 24 is 240
    // twips per character and gives 2.0; Big takes 48 from Base and gives 480 / 480 = 1.0; the
    // third case cuts off all styles, leaving the default of 40, and gives 480 / 400 = 1.2. The
    // other cases have no usable size or style and give a message instead.
    const std::vector<std::tuple<std::string, std::string, const char*>> cases = {
        {styles, text("嘎吉又叫叙事大歌"), "2.0字符"},
        {styles, "<w:r><w:rPr><w:rStyle w:val=\"Big\"/></w:rPr><w:t>嘎吉又叫叙事大歌</w:t></w:r>", "1.0字符"},
        {styles.substr(0, styles.find("<w:style")), text("嘎吉又叫叙事大歌"), "1.2字符"},
        {styles + "<w:style w:type=\"paragraph\" w:default=\"true\" w:styleId=\"Other\"/>", text("嘎吉又叫叙事大歌"),
         "default paragraph font style is ambiguous"},
        {styles, "<w:r><w:rPr><w:rStyle w:val=\"Nope\"/></w:rPr><w:t>嘎吉又叫叙事大歌</w:t></w:r>",
         "referenced Word style is missing"},
        {styles, "<w:r><w:rPr><w:sz w:val=\"big\"/></w:rPr><w:t>嘎吉又叫叙事大歌</w:t></w:r>",
         "effective target font size is unknown"},
        {styles, "<w:r><w:rPr><w:sz w:val=\"-4\"/></w:rPr><w:t>嘎吉又叫叙事大歌</w:t></w:r>",
         "effective target font size is invalid"},
    };
    for (const auto& [style_part, runs, answer] : cases) {
        DocxParts parts = ch233_document("%1．", "<w:ind w:firstLine=\"480\"/>", runs);
        // Replaces the styles written by ch233_document, whose default size of 24 would otherwise
        // hide what the case tests.
        parts.parts["word/styles.xml"] = docx_part("w:styles", style_part);
        EXPECT_EQ(score("WPSWORD-CH233", parts).answer(2), answer) << answer;
    }
}

TEST_F(WordChapter, Ch234HeadingOneStyle) {
    // The style gets its centring from Base through w:basedOn and holds just the spacing itself.
    // Its name has a leading space and a capital letter, so it is recognised as heading 1 only if
    // both are ignored.
    const auto document = [](const std::string& spacing, const std::string& title_paragraphs) {
        DocxParts parts = docx_with_body(title_paragraphs + paragraph("侗族大歌是一种民间合唱"));
        parts.parts["word/styles.xml"] = docx_part(
            "w:styles", "<w:style w:type=\"paragraph\" w:styleId=\"Base\"><w:pPr><w:jc w:val=\"center\"/></w:pPr></w:style>"
                        "<w:style w:type=\"paragraph\" w:styleId=\"2\"><w:name w:val=\" Heading 1\"/><w:basedOn w:val=\"Base\"/>"
                        "<w:rPr><w:spacing w:val=\"" + spacing + "\"/></w:rPr></w:style>");
        return parts;
    };
    const std::string title = paragraph("侗族大歌", "<w:pStyle w:val=\"2\"/>");
    // w:spacing is in twentieths of a point, so 227 is 11.35 points and lies inside the accepted
    // 11.3 to 11.4.
    const Scored correct = score("WPSWORD-CH234", document("227", title));
    for (std::size_t row = 0; row < 3; ++row) {
        EXPECT_EQ(correct.row(row).get("status")->as_text(), "correct") << row;
    }
    EXPECT_EQ(correct.row(0).get("requirement")->as_text(), "标题“侗族大歌”的段落样式");
    EXPECT_EQ(correct.row(0).get("candidate_answer")->as_text(), "标题1");
    EXPECT_EQ(correct.row(1).get("standard_answer")->as_text(), "11.3–11.4磅（0.4厘米）");
    EXPECT_EQ(correct.row(1).get("candidate_answer")->as_text(), "11.35磅");
    EXPECT_EQ(correct.row(2).get("candidate_answer")->as_text(), "居中");
    EXPECT_EQ(correct.row(2).get("standard_answer")->as_text(), "居中");
    EXPECT_EQ(correct.result.get("earned_hundredths")->as_int64(), 75);

    // The title has no style here, yet the spacing of 230, or 11.5 points, is still reported: the
    // second and third rows look at the heading style itself and not at the title. The 30
    // hundredths earned come from the centring, which is still right.
    const Scored wrong = score("WPSWORD-CH234", document("230", paragraph("侗族大歌")));
    EXPECT_EQ(wrong.row(0).get("candidate_answer")->as_text(), "未设置");
    EXPECT_EQ(wrong.row(1).get("candidate_answer")->as_text(), "11.5磅");
    EXPECT_EQ(wrong.row(1).get("status")->as_text(), "wrong");
    EXPECT_EQ(wrong.result.get("earned_hundredths")->as_int64(), 30);

    // Two title paragraphs leave the style row undecided while the style's own rows are still scored.
    const Scored ambiguous = score("WPSWORD-CH234", document("227", title + title));
    EXPECT_EQ(ambiguous.row(0).get("candidate_answer")->as_text(), "target Word paragraph is ambiguous: 侗族大歌");
    EXPECT_EQ(ambiguous.row(0).get("status")->as_text(), "incomplete");
    // An undecided style row shows the short requirement, not the text with the title in it that a
    // decided row has.
    EXPECT_EQ(ambiguous.row(0).get("requirement")->as_text(), "样式");
    EXPECT_EQ(ambiguous.row(1).get("status")->as_text(), "correct");
    EXPECT_EQ(ambiguous.result.get("incomplete_count")->as_int64(), 1);

    // Without a styles part there is nothing to look up for any of the three rows, so all of them
    // get the same message.
    const Scored no_styles = score("WPSWORD-CH234", docx_with_body(title));
    for (std::size_t row = 0; row < 3; ++row) {
        EXPECT_EQ(no_styles.row(row).get("candidate_answer")->as_text(), "Word styles part is missing") << row;
    }
    EXPECT_EQ(no_styles.result.get("incomplete_count")->as_int64(), 3);
}

TEST_F(WordChapter, FaultyStyleTablesMakeHeadingRowsIncomplete) {
    // The style element is left open on purpose, so that each case can add a parent or close it at
    // once.
    const std::string heading = "<w:style w:type=\"paragraph\" w:styleId=\"H\"><w:name w:val=\"标题 1\"/>";
    // The cases are the same id twice, two ids whose names 标题 1 and heading 1 both mean the first
    // heading, a parent chain from H to A and back to H, and a parent that doesn't exist. The
    // cycle has to be noticed, or following the parents would not end.
    const std::vector<std::pair<std::string, const char*>> cases = {
        {heading + "</w:style>" + heading + "</w:style>", "duplicate Word style identity"},
        {heading + "</w:style><w:style w:type=\"paragraph\" w:styleId=\"H2\"><w:name w:val=\"heading 1\"/></w:style>",
         "Heading1 style is ambiguous"},
        {heading + "<w:basedOn w:val=\"A\"/></w:style><w:style w:styleId=\"A\"><w:basedOn w:val=\"H\"/></w:style>",
         "cyclic Word style inheritance"},
        {heading + "<w:basedOn w:val=\"Gone\"/></w:style>", "referenced Word style is missing"},
    };
    for (const auto& [styles, message] : cases) {
        DocxParts parts = docx_with_body(paragraph("侗族大歌"));
        parts.parts["word/styles.xml"] = docx_part("w:styles", styles);
        const Scored scored = score("WPSWORD-CH234", parts);
        // The second row is checked because it reads the heading style, so it meets the fault even
        // though the title uses no style.
        EXPECT_EQ(scored.row(1).get("candidate_answer")->as_text(), message);
        EXPECT_EQ(scored.row(1).get("status")->as_text(), "incomplete");
    }
}

TEST_F(WordChapter, ReferenceRowsTakeTheirConditionAndTheEvaluatorsAnswer) {
    // The page size gives no orientation, but the width of 11906 is less than the height of 16838,
    // so the page is upright and the answer is 纵向.
    const DocxParts page = docx_with_body(paragraph("中国四大名山") + "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>");
    const Scored scored = score("WPSWORD-CH235", page);
    ASSERT_EQ(scored.result.get("rows")->items().size(), 8u);
    EXPECT_EQ(scored.row(0).get("rule_id")->as_text(), "Q020-S04-R06");
    // The ordinal is the rule's own and not the place in the result, so the first row has 6.
    EXPECT_EQ(scored.row(0).get("ordinal")->as_int64(), 6);
    EXPECT_EQ(scored.row(0).get("status")->as_text(), "correct");
    EXPECT_EQ(scored.row(0).get("candidate_answer")->as_text(), "纵向");
    EXPECT_EQ(scored.row(0).get("requirement")->as_text(), "纸张6");
    EXPECT_EQ(scored.row(0).get("logic")->as_text(), "单一");
    EXPECT_EQ(scored.row(1).get("status")->as_text(), "wrong");
    EXPECT_EQ(scored.row(1).get("candidate_answer")->as_text(), "否");
    EXPECT_EQ(scored.result.get("earned_hundredths")->as_int64(), 200);
    EXPECT_EQ(scored.result.get("max_hundredths")->as_int64(), 400);

    // A rule whose conditions are not exactly one is left undecided with each of its conditions.
    Value& rule = member(m_bank, "questions").items()[2].as_map()["scoring_rules"].items()[0];
    // Gives the rule behind the first row a second condition.
    member(rule, "source_conditions").append(parse(R"({"requirement": "另一", "standard_answer": "", "knowledge_point": ""})"));
    // The file must follow the change in memory; otherwise the record would differ from the source
    // and scoring would raise an error before reaching the row.
    write_word_source_bank(m_dir.path(), m_bank);
    const Scored two = score("WPSWORD-CH235", page);
    EXPECT_EQ(two.row(0).get("status")->as_text(), "incomplete");
    EXPECT_EQ(two.row(0).get("requirement")->as_text(), "纸张6；另一");
    // The message is repeated for the added condition as well, while the other rows are scored as
    // before.
    EXPECT_EQ(two.answer(1), "reviewed reference subset needs one independently mapped native condition per group");
    EXPECT_EQ(two.row(1).get("status")->as_text(), "wrong");
}

TEST_F(WordChapter, UnreadableDocumentsMakeEveryRowIncomplete) {
    const Value record = word_chapter_record("WPSWORD-CH236", m_bank);
    // The scorer is used directly because the fixture's helper would write a document first. A
    // missing file must not raise an error: each of the 13 rows is returned as incomplete and
    // nothing is earned.
    WpsChapterWordScorer scorer(record, m_dir.path());
    const Value missing = scorer.score(m_dir / "absent.docx", *record.get("scoring_rules"));
    EXPECT_EQ(missing.get("incomplete_count")->as_int64(), 13);
    EXPECT_EQ(missing.get("earned_hundredths")->as_int64(), 0);

    DocxParts no_body;
    // The package can be written and opened but has no main document part, which gives a message
    // of its own.
    no_body.parts["word/other.xml"] = "<x/>";
    const Scored bodiless = score("WPSWORD-CH232", no_body);
    EXPECT_EQ(bodiless.answer(0), "Word document body is missing");
    EXPECT_EQ(bodiless.row().get("status")->as_text(), "incomplete");
}

TEST_F(WordChapter, ValidationChecksTheRecordAndTheActualSource) {
    // Starts from a new bank each time, so a change made for one case doesn't remain for the next.
    const auto with_bank = [this](const Change& change) {
        Value bank = word_source_bank();
        change(bank);
        write_word_source_bank(m_dir.path(), bank);
    };
    // The rule at index 1 of the first question is the one the CH232 record takes; a change to the
    // rule at index 0 would not test the same thing.
    const auto first_rule = [](Value& bank) -> Value& {
        return member(member(bank, "questions").items()[0], "scoring_rules").items()[1];
    };
    // Each case changes the record, the bank or both, and a null function leaves that side as it
    // is. A missing identity and a doubled one share a message, for the question as well as for
    // the rule. In the last case the group weights still add up to 100 while the total says 90.
    const std::vector<std::tuple<Change, Change, const char*>> cases = {
        {[](Value& r) { member(r, "id") = Value("WPSWORD-CH231"); }, nullptr, "unreviewed Word chapter identity"},
        {[](Value& r) { member(r, "internal_id") = Value(37526); }, nullptr, "Word chapter source identity differs"},
        {[](Value& r) { member(r, "source_internal_id") = Value("7232"); }, nullptr, "Word chapter source identity differs"},
        {[](Value& r) { member(r, "section_code") = Value("wps_spreadsheet"); }, nullptr, "Word chapter source identity differs"},
        {[](Value& r) {
             // Written as 1.0, the first number has the same value as 1 but another type, and the
             // comparison with the reviewed checks is strict about that.
             member(member(member(r, "chapter_scoring"), "checks").items()[0], "numbers") = parse("[1.0, 2]");
         },
         nullptr, "Word chapter checks or rule order differ from the reviewed profile"},
        {nullptr, [](Value& b) { b = parse("[]"); }, "actual Word source bank is malformed"},
        {nullptr, [](Value& b) { member(b, "questions").append(Value(1)); }, "actual Word source bank is malformed"},
        {nullptr, [](Value& b) { member(b, "questions").append(member(b, "questions").items()[0]); },
         "actual Word source identity is missing or ambiguous"},
        {nullptr, [](Value& b) { member(member(b, "questions").items()[0], "source_internal_id") = Value(7233); },
         "actual Word source identity is missing or ambiguous"},
        {nullptr, [](Value& b) { member(member(b, "questions").items()[0], "scoring_rules") = Value("x"); },
         "actual Word source rules are malformed"},
        {nullptr, [&](Value& b) { member(first_rule(b), "id") = Value("Q014-S04-R09"); },
         "actual Word source rule is missing or ambiguous"},
        {nullptr, [&](Value& b) { member(member(b, "questions").items()[0], "scoring_rules").append(first_rule(b)); },
         "actual Word source rule is missing or ambiguous"},
        {nullptr, [&](Value& b) { member(first_rule(b), "logic") = Value("并且"); },
         "Word chapter rule deep values differ from the actual source"},
        {[](Value& r) { member(r, "score_hundredths") = Value(90); }, nullptr,
         "Word chapter group weights differ from exact total"},
    };
    for (const auto& [record_change, bank_change, message] : cases) {
        // Even without a bank change the file is written again, which removes the damage done by
        // the case before.
        with_bank(bank_change ? bank_change : [](Value&) {});
        // The record comes from an unchanged bank, so a bank change exists on disk alone and the
        // record keeps the reviewed values.
        Value record = word_chapter_record("WPSWORD-CH232", word_source_bank());
        if (record_change) {
            record_change(record);
        }
        EXPECT_EQ(failure_of([&] { validate_word_chapter_scoring(record, m_dir.path()); }), message) << message;
    }
    // The rule units must keep exact positive hundredths; both the record and the source carry them.
    const std::vector<std::pair<const char*, const char*>> units = {
        {"true", "Word chapter units must be finite numbers"},
        {"0", "Word chapter maximum must be exact positive hundredths"},
        {"2.55", "Word chapter maximum must be exact positive hundredths"},
    };
    for (const auto& [value, message] : units) {
        with_bank([&](Value& b) { member(first_rule(b), "score_units") = parse(value); });
        Value record = word_chapter_record("WPSWORD-CH232", word_source_bank());
        // Record and source get the same value, so that the comparison between them passes and the
        // check of the units is reached. A value of 2.55 units would be 25.5 hundredths, which is
        // not a whole number, and 0 is whole but not positive.
        member(record, "scoring_rules").items()[0].as_map()["score_units"] = parse(value);
        EXPECT_EQ(failure_of([&] { validate_word_chapter_scoring(record, m_dir.path()); }), message) << value;
    }
    fs::remove(m_dir / "wps_word_bank.json");
    // Just the start of the message is compared, since the text after it depends on why the file
    // could not be read.
    EXPECT_EQ(failure_of([&] { validate_word_chapter_scoring(word_chapter_record("WPSWORD-CH232", m_bank), m_dir.path()); })
                  .rfind("cannot validate Word source in selected asset root: ", 0),
              0u);
}

TEST_F(WordChapter, ScoringRequiresTheReviewedRulesAndReadsTheSourceAgain) {
    const Value record = word_chapter_record("WPSWORD-CH234", m_bank);
    WpsChapterWordScorer scorer(record, m_dir.path());
    Value rules = *record.get("scoring_rules");
    member(rules.items()[0], "score_units") = Value(2.0);
    // No document has been written in this test. Since a missing document would give incomplete
    // rows, the error shows that the rules are checked first.
    EXPECT_EQ(failure_of([&] { scorer.score(m_dir / "WPS.docx", rules); }),
              "runtime Word rules differ from reviewed source subset");
    // The source changes after the scorer was built and checked, and the record still has the old
    // value. The call fails because score reads the bank from disk again and doesn't rely on the
    // earlier check.
    member(member(member(m_bank, "questions").items()[1], "scoring_rules").items()[0], "score_units") = Value(4);
    write_word_source_bank(m_dir.path(), m_bank);
    EXPECT_EQ(failure_of([&] { scorer.score(m_dir / "WPS.docx", *record.get("scoring_rules")); }),
              "Word chapter rule deep values differ from the actual source");
}

TEST_F(WordChapter, RegisteredProviderScoresThroughTheChapterContract) {
    const Value record = word_chapter_record("WPSWORD-CH233", m_bank);
    // Goes through the general chapter functions here, which must find the Word rules from the
    // record alone and return their name.
    EXPECT_EQ(validate_chapter_scoring(record, m_dir.path()), std::optional<std::string>(WORD_CHAPTER_RULES));
    const std::unique_ptr<ChapterRuleScorer> scorer = create_chapter_scorer(record, m_dir.path());
    // The test has to stop here on null, because the scorer is used right below.
    ASSERT_NE(scorer, nullptr);
    ch233_document("%1．", "<w:ind w:firstLineChars=\"200\"/>").write(m_dir / "WPS.docx");
    const Value result =
        project_chapter_rule_result(record, scorer->score(m_dir / "WPS.docx", *record.get("scoring_rules")));
    EXPECT_EQ(result.get("earned_hundredths")->as_int64(), 125);
    EXPECT_EQ(dumps_canonical(*result.get("max_units")), "12.5");
    // The projection gives the row the chapter's own rule id and keeps the id from the source bank
    // in source_rule_id.
    EXPECT_EQ(result.get("rows")->items()[0].get("rule_id")->as_text(), "WPSWORD-CH233-R01");
    EXPECT_EQ(result.get("rows")->items()[0].get("source_rule_id")->as_text(), "Q018-S04-R07");
    EXPECT_EQ(result.get("correct_count")->as_int64(), 1);
}

TEST_F(WordChapter, ChapterBankRecordWithTheWordBlockValidates) {
    // A generated schema-2 bank whose first Writer record becomes the reviewed CH232 record.
    Value bank = chapter_bank(2);
    Value& questions = member(bank, "questions");
    const auto target = std::find_if(questions.items().begin(), questions.items().end(), [](const Value& record) {
        return record.get("section_code")->as_text() == "wps_word";
    });
    // Stops the test when no Writer record exists, since the iterator is dereferenced below.
    ASSERT_NE(target, questions.items().end());
    const Value reviewed = word_chapter_record("WPSWORD-CH232", m_bank);
    // Lays the reviewed fields over the generated record: fields with the same key are replaced,
    // and others that the generated record has stay in place.
    for (const auto& entry : reviewed.as_map()) {
        target->as_map().set(entry.key, entry.value);
    }
    // The reviewed record is checked against the source bank that SetUp wrote to the directory,
    // while the other records come from the generator unchanged.
    EXPECT_EQ(validate_wps_chapter_bank(bank, {}, m_dir.path()).items().size(), 240u);

    // Changes the level text from "%1、" to "%1." in the bank that has just passed, so the failure
    // can come only from this edit. It shows that the bank check also runs the Word checks.
    member(member(member(*target, "chapter_scoring"), "checks").items()[0], "level_texts") = parse(R"(["%1."])");
    EXPECT_EQ(failure_of([&] { validate_wps_chapter_bank(bank, {}, m_dir.path()); }),
              "Word chapter checks or rule order differ from the reviewed profile");
}
