// The home's feature buttons open the operation pages registered at start-up.

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "app/operation_pages_start.h"
#include "base/json.h"
#include "pages/ui/operation_page.h"
#include "shell/home_configs.h"
#include "shell/ui/subject_home.h"
#include "shell/ui/subject_selector.h"
#include "support/offline_selector.h"
#include "support/temp_dir.h"

namespace zedo::app {
namespace {

TEST(OperationPagesStartTest, TheBasicOperationButtonOfSubject66OpensThePythonPage)
{
    testing::TempDir dir;
    register_operation_pages(dir.path());
    shell::SubjectSelectorApp selector(zedo::testing::offline_selector_setup(dir.path()));

    shell::SubjectRuntimeContext runtime;
    runtime.code = "66";
    runtime.subject = {"66", "二级Python", "二级", false, ""};
    runtime.profile = shell::subject_profile_for("66");
    runtime.home_config = shell::home_config_for_subject("66");
    runtime.resources = base::json::parse(R"({"content_root": "", "choice_bank": {}, "chapter_banks": {},
        "operation_banks": {"basic": [{"internal_id": 20054, "title": "补全代码"}], "simple": [], "comprehensive": []}})");
    runtime.resources.as_map()["content_root"] = (dir / "content").string();
    shell::SubjectHomeShell* home = shell::create_subject_home(&selector, std::move(runtime));
    home->show();
    home->_handle_feature_action("基本操作题", "全真题库");
    pages::PythonBasicOperationPage* page = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<pages::PythonBasicOperationPage*>(window))
            page = found;
    }
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    EXPECT_FALSE(home->isVisible());
    EXPECT_EQ(page->question_bank().size(), 1u);
    page->close(); // back to the home
    EXPECT_TRUE(home->isVisible());
    delete home;
}

} // namespace
} // namespace zedo::app
