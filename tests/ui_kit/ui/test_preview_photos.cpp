/*
 * Loads pictures from a temporary asset folder and checks how they are reduced, cached and placed
 * in a text document. A picture is fitted into the given bounds with its aspect kept and stored in
 * a cache shared by the whole process. Prompt segments go into a QTextDocument in order, and the
 * inserted pictures are returned to the caller.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QTextDocument>
#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"
#include "ui_kit/ui/preview_photos.h"

namespace zedo::ui_kit {
namespace {

namespace fs = std::filesystem;
using base::Value;

// The folder must already exist. A failed ASSERT here ends only this helper, and the calling test
// goes on.
void write_picture(const fs::path& file, int width, int height, QColor fill = Qt::red)
{
    QImage image(width, height, QImage::Format_RGBA8888);
    image.fill(fill);
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
}

// Points the process-wide asset root at a folder made for each test and sets it back to "."
// afterwards, so relative paths resolve inside that folder.
class PreviewPhotos : public ::testing::Test {
protected:
    void SetUp() override { set_asset_root(m_dir.path()); }
    void TearDown() override { set_asset_root("."); }
    fs::path root() const { return m_dir.path(); }

private:
    zedo::testing::TempDir m_dir;
};

TEST_F(PreviewPhotos, ReducesKeepsAspectAndCaches)
{
    fs::create_directories(root() / "assets");
    write_picture(root() / "assets/wide.png", 800, 400);
    const auto first = load_preview_photo(Value("assets/wide.png"), 360, 300);
    ASSERT_TRUE(first);
    // The tighter bound decides the scale: min(360 / 800, 300 / 400) = 0.45, which gives 360 x
    // 180.
    EXPECT_EQ(first->size(), QSize(360, 180));
    // Blanks around the path are trimmed, so both spellings reach the same cache entry.
    const auto again = load_preview_photo(Value(" assets/wide.png "), 360, 300);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->cacheKey(), first->cacheKey()); // the same picture object
    const auto small = load_preview_photo(Value("assets/wide.png"), 2000, 2000);
    EXPECT_EQ(small->size(), QSize(800, 400)); // never enlarged

    write_picture(root() / "assets/wide.png", 400, 400); // the file changes: loaded again
    const auto changed = load_preview_photo(Value("assets/wide.png"), 360, 300);
    ASSERT_TRUE(changed);
    // Now the height decides: min(360 / 400, 300 / 400) = 0.75, giving 300 x 300.
    EXPECT_EQ(changed->size(), QSize(300, 300));

    EXPECT_FALSE(load_preview_photo(Value("assets/missing.png"), 10, 10));
    EXPECT_FALSE(load_preview_photo(Value("  "), 10, 10));
    std::ofstream(root() / "assets/broken.png") << "not a picture";
    EXPECT_FALSE(load_preview_photo(Value("assets/broken.png"), 10, 10));
}

TEST_F(PreviewPhotos, CacheIsEmptiedAboveItsLimit)
{
    write_picture(root() / "dot.png", 4, 4);
    // Each new width bound makes its own cache entry although the picture stays 4 x 4. The loop
    // watches the size instead of assuming an empty cache, and 200 keeps it from running on.
    for (int bound = 1; bound <= 200 && preview_cache_size() <= PREVIEW_CACHE_LIMIT; ++bound) {
        ASSERT_TRUE(load_preview_photo(Value("dot.png"), 10 + bound, 10));
    }
    EXPECT_EQ(preview_cache_size(), PREVIEW_CACHE_LIMIT + 1);
    // The limit is tested before an insert: the cache may reach one above it, and the next new
    // entry empties it and stays as the only one.
    ASSERT_TRUE(load_preview_photo(Value("dot.png"), 999, 10));
    EXPECT_EQ(preview_cache_size(), 1u);
}

TEST_F(PreviewPhotos, SegmentsRenderTextsAndPicturesInOrder)
{
    write_picture(root() / "figure.png", 1000, 100);
    QTextDocument document;
    document.setPlainText("old content");
    auto pictures = render_prompt_segments(
        document, {{"text", "第一段", {}}, {"image", "", Value("missing.png")}, {"text", "第二段", {}}}, 500);
    EXPECT_TRUE(pictures.empty());
    EXPECT_EQ(document.toPlainText().toStdString(), "第一段第二段");

    // The width 60 is raised to 120, so the 1000 px picture comes out 120 wide; the unknown kind
    // "video" adds nothing.
    pictures = render_prompt_segments(document,
                                      {{"text", "看图：", {}}, {"image", "", Value("figure.png")}, {"video", "", {}}},
                                      60); // bounds of at least 120 wide
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].width(), 120);
    EXPECT_EQ(document.toPlainText().size(), 4); // three characters and the picture
    EXPECT_GE(text_widget_line_pixels(document), 1);
}

} // namespace
} // namespace zedo::ui_kit
