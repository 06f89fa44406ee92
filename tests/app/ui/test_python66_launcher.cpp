// The subject-66 start on a copy of the demo content: only subject 66 on the level 二级, and none of the normal
// start's extra steps (health marker, catalogue synchronisation, learning-record uploader).
// The practice hooks' header comes before Qt's, which defines one of its names as a macro.
#include "services/learning/desktop_learning.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/python66_launcher.h"
#include "shell/ui/subject_selector.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"
#include "support/timer_wait.h"

namespace zedo::app {
namespace {

namespace fs = std::filesystem;

TEST(Python66Launcher, NarrowsTheCatalogueToSubject66) {
    shell::SelectorCatalog catalog;
    catalog.levels = {"一级", "二级", "三级"};
    catalog.subjects = {{"65", "MS Office", "二级", false, ""}, {"66", "Python", "二级", false, ""}, {"18", "AI", "一级", false, ""}};
    narrow_to_python66(catalog);
    EXPECT_EQ(catalog.levels, std::vector<std::string>{"二级"});
    ASSERT_EQ(catalog.subjects.size(), 1u);
    EXPECT_EQ(catalog.subjects[0].code, "66");
}

TEST(Python66Launcher, StartsTheSelectorForSubject66Alone) {
    const fs::path demo = zedo::testing::demo_content_root();
    testing::TempDir dir;
    fs::copy(demo, dir / "root", fs::copy_options::recursive);
    const fs::path marker = dir / "health.json";
    setenv("KARVO_ZEDO_CONTENT_ROOT", (dir / "root").c_str(), 1);
    setenv("LOCALAPPDATA", (dir / "user").c_str(), 1);
    setenv("KARVO_ZEDO_HEALTH_FILE", marker.c_str(), 1);
    setenv("KARVO_SYNC_ENABLED", "1", 1);
    setenv("KARVO_SYNC_API_BASE_URL", "https://127.0.0.1:9", 1);

    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    std::unique_ptr<shell::SubjectSelectorApp> selector = start_python66_application(*app);
    ASSERT_TRUE(selector->isVisible());
    EXPECT_NE(selector->subject_label("66"), nullptr);
    EXPECT_EQ(selector->subject_label("65"), nullptr);
    EXPECT_EQ(selector->subject_label("18"), nullptr);
    EXPECT_EQ(selector->setup().catalog.levels, std::vector<std::string>{"二级"});
    EXPECT_TRUE(fs::exists(dir / "root" / "subject_catalog.json")); // the shared set-up ran
    // The full start writes the health marker at the first idle moment and starts the catalogue pass 800 ms in;
    // this start must do neither within a window past both.
    zedo::testing::run_timers_due_within(1500);
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_FALSE(fs::exists(dir / "root" / "sync_data"));
    EXPECT_FALSE(services::learning_runtime_enabled());
    selector.reset();
    for (const char* name : {"KARVO_ZEDO_CONTENT_ROOT", "LOCALAPPDATA", "KARVO_ZEDO_HEALTH_FILE", "KARVO_SYNC_ENABLED",
                             "KARVO_SYNC_API_BASE_URL"}) {
        unsetenv(name);
    }
}

} // namespace
} // namespace zedo::app
