// The home's feature buttons open the operation pages registered at start-up.

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "app/operation_pages_start.h"
#include "base/json.h"
#include "pages/operation/ui/page.h"
#include "selector_fixture.h"
#include "shell/home_configs.h"
#include "shell/ui/subject_home.h"
#include "support/temp_dir.h"

namespace zedo::app {
namespace {

// Takes one basic question from the registered pages to a visible window and back: the home's
// action hides the home and shows the Python page, and closing that page shows the home again. The
// pages are registered before the action runs, so that it has one to open.
TEST(OperationPagesStartTest, TheBasicOperationButtonOfSubject66OpensThePythonPage)
{
    zedo::testing::TempDir dir;
    register_operation_pages(dir.path());
    const auto selector = testing::offline_selector(dir.path());

    // One basic question and two empty lists: the page's bank must therefore hold exactly 1.
    shell::SubjectRuntimeContext runtime =
        testing::python_home_runtime(dir.path(), R"({"basic": [{"internal_id": 20054, "title": "补全代码"}], "simple": [], "comprehensive": []})");
    shell::SubjectHomeShell* home = shell::create_subject_home(selector.get(), std::move(runtime));
    home->show();
    home->_handle_feature_action("基本操作题", "全真题库");
    pages::PythonBasicOperationPage* page = nullptr;
    // The test gets at the new page through the application's top-level windows, picked by type.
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
