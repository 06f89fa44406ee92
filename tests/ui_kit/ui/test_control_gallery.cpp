// The control gallery's pictures show their pages: every page is saved at its own size, and each caption of
// a page is drawn where the page lays it out.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include <set>

#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "ui_kit/ui/control_gallery.h"

namespace zedo::ui_kit {
namespace {

TEST(ControlGallery, EveryPageIsSavedWithItsCaptionsDrawn)
{
    const testing::TempDir assets;
    std::vector<GalleryPage> pages = build_control_gallery(assets.path());
    std::set<std::string> names;
    for (const GalleryPage& page : pages) {
        SCOPED_TRACE(page.name);
        names.insert(page.name);
        QApplication::processEvents();
        const QImage picture = testing::grab_screenshot(*page.widget, "gallery_" + page.name + ".png");
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), page.widget->size());
        int captions = 0;
        for (QLabel* label : page.widget->findChildren<QLabel*>()) {
            if (!label->isVisibleTo(page.widget) || label->text().isEmpty()) {
                continue;
            }
            ++captions;
            const QRect area = testing::rect_in(*page.widget, *label);
            EXPECT_TRUE(picture.rect().contains(area)) << label->text().toStdString();
            EXPECT_GT(testing::colours_in(picture, area), 1) << label->text().toStdString() << " is not drawn";
        }
        EXPECT_GT(captions, 0);
        delete page.widget;
    }
    EXPECT_EQ(names, (std::set<std::string>{"buttons", "choices", "containers"}));
}

} // namespace
} // namespace zedo::ui_kit
