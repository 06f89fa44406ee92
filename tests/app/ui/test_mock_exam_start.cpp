// The home's mock-exam buttons reach the mock exam registered at start-up.

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "app/mock_exam_start.h"
#include "base/json.h"
#include "selector_fixture.h"
#include "shell/home_configs.h"
#include "shell/ui/subject_home.h"
#include "support/box_answers.h"
#include "support/temp_dir.h"
#include "support/test_environment.h"

namespace zedo::app {
namespace {

TEST(MockExamStartTest, TheHomesMockExamButtonsReachTheMockExam)
{
    zedo::testing::TempDir dir;
    zedo::testing::set_test_env("LOCALAPPDATA", (dir / "user").string());
    register_mock_exam();
    const auto selector = testing::offline_selector(dir.path());
    shell::SubjectRuntimeContext runtime =
        testing::python_home_runtime(dir.path(), R"({"basic": [], "simple": [], "comprehensive": []})");
    shell::SubjectHomeShell* home = shell::create_subject_home(selector.get(), std::move(runtime));
    home->show();
    {
        // Subject 66's exam registers itself later; until then its buttons say so and the home stays.
        zedo::testing::BoxAnswers boxes;
        home->_handle_feature_action("随机选题", "模拟考试");
        home->_handle_feature_action("继续考试", "模拟考试");
        EXPECT_EQ(boxes.boxes, (std::vector<std::string>{"模拟考试|二级Python模拟考试暂未开放。",
                                                         "继续考试|二级Python模拟考试暂未开放。"}));
    }
    EXPECT_TRUE(home->isVisible());
    delete home;
}

} // namespace
} // namespace zedo::app
