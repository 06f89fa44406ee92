/*
 * Checks the helpers that prepare a question's prompt for display, from asset paths, prompt height
 * and preview cache keys to parsed segments and the reader's column, padding and spacing. They are
 * called directly with plain values, and no window is created. Only the preview key test touches
 * the disk, with a file in the temporary directory that it removes itself.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "base/json.h"
#include "ui_kit/prompt_segments.h"
#include "ui_kit/question_reader.h"

namespace zedo::ui_kit {
namespace {

namespace fs = std::filesystem;
using base::Value;

TEST(AssetPaths, ResolveUnderTheContentRoot)
{
    const fs::path root = "/opt/zedo/content";
    // Blank text and a missing value both mean that there is no asset, not the root directory
    // itself.
    EXPECT_FALSE(resolve_asset_path(Value("   "), root));
    EXPECT_FALSE(resolve_asset_path(Value(), root));
    EXPECT_EQ(resolve_asset_path(Value(" assets/q1/figure.png "), root), root / "assets/q1/figure.png");
    // An absolute path is returned as it stands, without being joined to the root.
    EXPECT_EQ(resolve_asset_path(Value("/tmp/a.png"), root), fs::path("/tmp/a.png"));
}

TEST(PromptHeight, ReserveMaximumAndMinimum)
{
    const Value plain = base::json::parse("{}");
    EXPECT_EQ(question_prompt_height(3, plain, 1), 5);
    EXPECT_EQ(question_prompt_height(30, plain, 1), 18);
    EXPECT_EQ(question_prompt_height(10, plain, 0), 11); // the reserve is at least 1
    const Value comprehensive = base::json::parse(R"({"asset_dir":"comprehensive_application"})");
    // This kind of question has a higher ceiling: 30 + 4 = 34 fits, while 200 + 4 = 204 is cut to
    // 120.
    EXPECT_EQ(question_prompt_height(30, comprehensive, 4), 34);
    EXPECT_EQ(question_prompt_height(200, comprehensive, 4), 120);
    // A positive prompt_max_lines replaces the maximum, so 31 becomes 25. A value of 0 is ignored
    // and the usual 18 applies.
    EXPECT_EQ(question_prompt_height(30, base::json::parse(R"({"prompt_max_lines":25})"), 1), 25);
    EXPECT_EQ(question_prompt_height(30, base::json::parse(R"({"prompt_max_lines":0})"), 1), 18);
    EXPECT_EQ(question_prompt_height(30, Value(), 1), 18);

    EXPECT_EQ(question_prompt_line_reserve("15", "ms_word"), 4);
    EXPECT_EQ(question_prompt_line_reserve("15", "ms_presentation"), 4);
    EXPECT_EQ(question_prompt_line_reserve("15", "wps_word"), 1);
    EXPECT_EQ(question_prompt_line_reserve("14", "ms_word"), 1);
}

TEST(PreviewKeys, ChangeWithTheFile)
{
    const fs::path file = fs::temp_directory_path() / "zedo_preview_key.png";
    // The temporary stream closes at the end of the statement, so the three bytes are on disk
    // before the key is taken.
    std::ofstream(file) << "abc";
    const auto first = preview_key_for(file, 360, 300);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size, 3);
    std::ofstream(file, std::ios::app) << "defg";
    const auto second = preview_key_for(file, 360, 300);
    ASSERT_TRUE(second);
    // The append takes the file from 3 to 7 bytes, so the key differs through its size even if
    // both writes share a timestamp.
    EXPECT_NE(*first, *second);
    EXPECT_NE(*preview_key_for(file, 420, 300), *second);
    fs::remove(file);
    EXPECT_FALSE(preview_key_for(file, 360, 300));

    // The tighter side decides the scale: 400/800 = 0.5 against 400/600, which gives 400 by 300.
    EXPECT_EQ(fit_within(800, 600, 400, 400), (std::pair{400, 300}));
    EXPECT_EQ(fit_within(100, 50, 400, 400), (std::pair{100, 50})); // never enlarged
    // The scale of 0.01 would leave a height of 0.01, so a side is kept at 1 pixel or more.
    EXPECT_EQ(fit_within(1000, 1, 10, 10), (std::pair{10, 1}));
}

TEST(PromptSegments, ReadFromValues)
{
    const auto segments = prompt_segments_from_value(
        base::json::parse(R"([{"type":"text","text":"甲"},7,{"type":"image","path":"assets/a.png"},{"type":"x"}])"));
    // The bare 7 is dropped because it is not an object, while the object with the unknown type
    // "x" is kept.
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[0].text, "甲");
    EXPECT_EQ(segments[1].path.as_text(), "assets/a.png");
    EXPECT_EQ(segments[2].type, "x");
}

TEST(QuestionReader, ColumnPaddingSpacingAndSectionLabels)
{
    // The column stops at 980 and the rest is split into margins: (1200 - 980) / 2 = 110. A width
    // of 0 still gives a column of 1.
    EXPECT_EQ(reader_column(1200), (ReaderColumn{980, 110}));
    EXPECT_EQ(reader_column(700), (ReaderColumn{700, 0}));
    EXPECT_EQ(reader_column(0), (ReaderColumn{1, 0}));
    EXPECT_EQ(reader_padding(620), (std::pair{18, 24}));
    EXPECT_EQ(reader_padding(621), (std::pair{28, 40}));
    // 1.75 × 18 = 31.5 rounds to the even 32.
    EXPECT_EQ(reader_spacing_for(18, 24, 7), (TextSpacing{0, 8, 9}));
    // 1.75 × 14 = 24.5 rounds to 24, which leaves nothing above the second argument, 24, yet
    // spacing2 does not fall below 4.
    EXPECT_EQ(reader_spacing_for(14, 24, 2), (TextSpacing{0, 4, 7}));
    EXPECT_EQ(reader_spacing_for(10, 0, 7).spacing2, 18); // 17.5 -> 18

    EXPECT_TRUE(is_reader_section_line("  输出示例 ：  "));
    EXPECT_TRUE(is_reader_section_line("例如"));
    EXPECT_TRUE(is_reader_section_line("键盘输入:"));
    // A label has to fill the line. One colon of either width may follow it, but text after the
    // colon or a second colon disqualifies it.
    EXPECT_FALSE(is_reader_section_line("输出示例：1"));
    EXPECT_FALSE(is_reader_section_line("输出示例::"));
    EXPECT_FALSE(is_reader_section_line("示例程序"));

    EXPECT_TRUE(is_python_reader(" 66 "));
    EXPECT_FALSE(is_python_reader("65"));
    EXPECT_EQ(answer_state_glyph("correct"), "✓");
    EXPECT_EQ(answer_state_glyph("wrong"), "×");
    EXPECT_EQ(answer_state_glyph("dim"), "");
}

} // namespace
} // namespace zedo::ui_kit
