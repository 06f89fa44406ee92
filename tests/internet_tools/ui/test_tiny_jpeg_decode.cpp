#include <QImage>
#include <gtest/gtest.h>

#include "internet_tools/web_files.h"

namespace zedo::internet_tools {
namespace {

// The simulated picture must open in a real JPEG decoder: students look at what they saved.
TEST(TinyJpegDecode, DecodesAsOneGreyPixel)
{
    const std::string_view bytes = tiny_jpeg_bytes();
    QImage image;
    ASSERT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "JPEG"));
    EXPECT_EQ(image.width(), 1);
    EXPECT_EQ(image.height(), 1);
    const QColor pixel = image.pixelColor(0, 0);
    EXPECT_NEAR(pixel.red(), 128, 2);
    EXPECT_NEAR(pixel.green(), 128, 2);
    EXPECT_NEAR(pixel.blue(), 128, 2);
}

} // namespace
} // namespace zedo::internet_tools
