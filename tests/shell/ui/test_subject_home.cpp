/*
 * Builds subject homes from hand-made runtime contexts and checks what they show and which pages
 * they open. The fixture creates a selector on a temporary folder, and home_for turns a subject
 * code and an optional configuration into a home through create_subject_home. The tests then call
 * the home's handlers directly instead of clicking, and read back canvas items, labels, geometry
 * and message boxes. Operation pages come from factories registered under a page name, which has
 * to happen before the feature action that opens the page.
 */
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "base/errors.h"
#include "base/value.h"
#include "services/accounts/desktop_auth.h"
#include "services/accounts/windows_token_vault.h"
#include "shell/catalog_store.h"
#include "shell/home_configs.h"
#include "shell/signed_in_state.h"
#include "shell/ui/subject_home.h"
#include "shell/ui/subject_selector.h"
#include "support/box_catcher.h"
#include "support/temp_dir.h"
#include "ui_kit/ui/canvas.h"
#include "ui_kit/ui/pill_button.h"

namespace zedo::shell {
namespace {

namespace fs = std::filesystem;

// Collects texts from the canvas's item list, not from painted pixels, so an item counts even when
// something is drawn over it.
std::vector<std::string> canvas_texts(const ui_kit::Canvas& canvas)
{
    std::vector<std::string> texts;
    for (const ui_kit::CanvasItem& item : canvas.items()) {
        if (item.kind == ui_kit::ItemKind::Text) {
            texts.push_back(item.options.text);
        }
    }
    return texts;
}

// Compares whole items: a text that is only part of a longer item is not found.
bool has_text(const ui_kit::Canvas& canvas, const std::string& text)
{
    const std::vector<std::string> texts = canvas_texts(canvas);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

class HomeTest : public ::testing::Test {
protected:
    // Sets up a selector that is never shown and serves only as the owner the homes are created
    // on. The tests put a user in place through its signed-in state, not through the client built
    // here.
    void SetUp() override
    {
        SelectorSetup setup;
        setup.app_dir = m_dir.path();
        // The selector's catalog is derived from the start catalog, so this one has to be filled
        // first.
        setup.start_catalog = normalize_catalog(default_catalog());
        setup.catalog = build_selector_catalog(setup.start_catalog);
        setup.auth_client = std::make_shared<services::DesktopAuthClient>("https://127.0.0.1:9/");
        setup.token_vault = std::make_shared<services::TokenVault>(m_dir / "auth_session.dat");
        setup.signed_in = std::make_shared<SignedInState>(m_dir / "user_accounts.json");
        selector = std::make_unique<SubjectSelectorApp>(std::move(setup));
    }

    /// A home on a runtime without content: the code, its profile and the given home configuration.
    SubjectHomeShell* home_for(const std::string& code, base::Value config = base::Value())
    {
        SubjectRuntimeContext runtime;
        runtime.code = code;
        runtime.subject.code = code;
        runtime.subject.name = "科目";
        runtime.profile = subject_profile_for(code);
        // A null configuration, the default argument, selects the built-in one for the code. Any
        // other value is used as it is, even one that differs in a single key.
        runtime.home_config = config.is_null() ? home_config_for_subject(code) : config;
        return create_subject_home(selector.get(), std::move(runtime));
    }

    // Writes below m_dir, which is also the selector's app_dir; that is how a relative path in a
    // configuration leads to the file. A failed ASSERT leaves only this helper, and the test goes
    // on.
    void write_image(const std::string& relative)
    {
        fs::create_directories((m_dir / relative).parent_path());
        QImage image(64, 32, QImage::Format_ARGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(QString::fromStdString((m_dir / relative).string())));
    }

    // Declared before the selector so that the folder is removed only after the selector is
    // destroyed.
    testing::TempDir m_dir;
    std::unique_ptr<SubjectSelectorApp> selector;
};

TEST_F(HomeTest, BuiltInBannerTextsDependOnTheSubject)
{
    base::Value config = home_config_for_subject("35");
    // An empty image list is what brings up the built-in banner; with images listed the canvas
    // shows the carousel instead.
    config.as_map()["carousel_images"] = base::Value::list();
    SubjectHomeShell* network = home_for("35", config);
    EXPECT_TRUE(has_text(*network->banner_canvas(), "网络技术真题题库"));
    EXPECT_TRUE(has_text(*network->banner_canvas(), "全真题库"));
    EXPECT_TRUE(has_text(*network->banner_canvas(), "730 道选择题"));
    base::Value other = home_config_for_subject("14");
    other.as_map()["carousel_images"] = base::Value::list();
    SubjectHomeShell* wps = home_for("14", other);
    EXPECT_TRUE(has_text(*wps->banner_canvas(), "从真题开始练"));
    EXPECT_TRUE(has_text(*wps->banner_canvas(), "选择题押题及带背"));
    EXPECT_TRUE(has_text(*wps->qr_canvas(), "扫码关注"));
    EXPECT_FALSE(wps->qr_canvas()->find_withtag("qr_cell").empty()); // no QR file: the drawn pattern
}

TEST_F(HomeTest, CarouselAdvancesSlidesAndDots)
{
    write_image("assets/a.png");
    write_image("assets/b.png");
    base::Value config = home_config_for_subject("18");
    base::Value images = base::Value::list();
    images.items().push_back(base::Value("assets/a.png"));
    images.items().push_back(base::Value("assets/b.png"));
    config.as_map()["carousel_images"] = images;
    SubjectHomeShell* home = home_for("18", config);
    ui_kit::Canvas& banner = *home->banner_canvas();
    // One dot for each listed image.
    ASSERT_EQ(banner.find_withtag("carousel_dot").size(), 2u);
    // Taken before the advance, so that the later comparison shows the marked dot has moved
    // sideways.
    const auto first_dot = banner.bbox("current_dot");
    home->advance_carousel();
    EXPECT_EQ(home->carousel_position(), 1u);
    EXPECT_NE(banner.bbox("current_dot")->left(), first_dot->left());
    home->advance_carousel();
    // The position wraps around: with two images it runs 0, 1, 0.
    EXPECT_EQ(home->carousel_position(), 0u);

    base::Value one = config;
    base::Value missing = base::Value::list();
    // A listed image without a file is a different case from an empty list: the banner says that
    // the file is missing and draws no dots, rather than falling back to the built-in texts.
    missing.items().push_back(base::Value("assets/none.png"));
    one.as_map()["carousel_images"] = missing;
    SubjectHomeShell* without_file = home_for("18", one);
    EXPECT_TRUE(has_text(*without_file->banner_canvas(), "轮播图文件不存在"));
    EXPECT_TRUE(without_file->banner_canvas()->find_withtag("carousel_dot").empty());
}

TEST_F(HomeTest, UserLineAndSignInButtonFollowTheCurrentUser)
{
    SubjectHomeShell* home = home_for("66");
    EXPECT_EQ(home->display_name(), "未登录");
    EXPECT_EQ(home->login_button()->text(), "登录");
    base::Value user = base::Value::map();
    user.as_map()["phone"] = base::Value("13800138000");
    // With a null nickname the name line falls back to the phone number.
    user.as_map()["nickname"] = base::Value(nullptr);
    user.as_map()["plan"] = base::Value("basic");
    selector->signed_in_state().cache_authenticated_user(user);
    // The user was put straight into the cache, so the home is told to read it again before its
    // labels are checked.
    home->_refresh_user_name();
    EXPECT_EQ(home->name_label()->text(), QStringLiteral("13800138000"));
    EXPECT_EQ(home->login_button()->text(), "退出登录");
    EXPECT_EQ(home->login_button()->width(), 94);
}

TEST_F(HomeTest, AboutAndUnroutedButtonsShowThePlaceholder)
{
    SubjectHomeShell* home = home_for("67");
    zedo::testing::BoxCatcher about;
    // The catcher must be armed before the action, because the box opens during the call and its
    // texts are read right after it.
    about.arm();
    home->_handle_user_action("about");
    EXPECT_EQ(about.title, QStringLiteral("功能待设计"));
    EXPECT_EQ(about.text, QStringLiteral("关于 功能将在后续接入题库逻辑。"));
    zedo::testing::BoxCatcher chapter;
    chapter.arm();
    // No route exists for this pair, so the placeholder appears. It names the group, "WPS文字", and
    // not the button that was pressed.
    home->_handle_feature_action("WPS文字", "章节练习");
    EXPECT_EQ(chapter.text, QStringLiteral("WPS文字 功能将在后续接入题库逻辑。"));
}

TEST_F(HomeTest, FactoryRefusesARuntimeOfAnotherFamily)
{
    SubjectRuntimeContext runtime;
    runtime.code = "14";
    runtime.profile = subject_profile_for("14");
    // The code still selects the home class for subject 14, while the profile now claims another
    // route family. The factory has to notice the contradiction instead of building a home with
    // the wrong routes.
    runtime.profile.route_family = "ms_level1";
    try {
        create_subject_home(selector.get(), runtime);
        // Reached only when no exception was thrown; without it a factory that accepts the runtime
        // would pass the test.
        FAIL() << "the route family differs";
    } catch (const SubjectRuntimeError& error) {
        EXPECT_STREQ(error.what(),
                     "subject home WpsLevel1SubjectHome requires route family wps_level1, got ms_level1");
    }
}

TEST_F(HomeTest, TheSwitchButtonNeverCoversTheVersionBadge)
{
    // Builds a home for subject 14 under the given name and returns the geometry of its version
    // badge and switch button. Both are found by their text, and one that is not found comes back
    // as an empty rectangle.
    const auto header = [this](const std::string& name) {
        SubjectRuntimeContext runtime;
        runtime.code = "14";
        runtime.subject.code = "14";
        runtime.subject.name = name;
        runtime.profile = subject_profile_for("14");
        runtime.home_config = home_config_for_subject("14");
        // The badge text is made from this tag, and the search below looks for the same tag.
        runtime.state = base::Value(base::Map{
            {"subject_version_info", base::Value(base::Map{{"tag", "14-2026.1"}})}});
        SubjectHomeShell* home = create_subject_home(selector.get(), std::move(runtime));
        QRect badge;
        QRect button;
        for (QLabel* label : home->findChildren<QLabel*>())
            if (label->text() == QStringLiteral("题库版本 14-2026.1"))
                badge = label->geometry();
        for (ui_kit::PillButton* pill : home->findChildren<ui_kit::PillButton*>())
            if (pill->text() == "切换科目")
                button = pill->geometry();
        return std::pair{badge, button};
    };
    const auto [short_badge, short_button] = header("科目");
    // With a short name the button keeps its normal place.
    EXPECT_EQ(short_button.topLeft(), QPoint(540, 18));
    EXPECT_FALSE(short_badge.intersects(short_button));
    // The real name of subject 14 runs the badge past x 540.
    const auto [long_badge, long_button] = header("一级计算机基础及WPS Office应用");
    // Makes sure the badge was found, since the two checks below would mean nothing for an empty
    // rectangle.
    ASSERT_FALSE(long_badge.isEmpty());
    EXPECT_GT(long_badge.right(), 540);
    // QRect::right() is the last pixel inside, so adding 1 gives the first free one, and 12 is the
    // gap. A badge ending at pixel 599 would put the button at 612.
    EXPECT_EQ(long_button.left(), long_badge.right() + 1 + 12);
}

TEST_F(HomeTest, FeatureGroupsLayOutTwoButtonsPerRow)
{
    SubjectHomeShell* home = home_for("14");
    ui_kit::PillButton* first = home->feature_button("全真题库", "选择题");
    ui_kit::PillButton* third = home->feature_button("全真题库", "上网");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(first->geometry(), QRect(0, 106, 113, 34));
    // The third button starts the second row: 106 plus the height of 34 plus a gap of 8 gives 148.
    EXPECT_EQ(third->geometry().topLeft(), QPoint(0, 148));
    EXPECT_NE(home->feature_button("其它功能", "系统设置"), nullptr);
}

} // namespace
} // namespace zedo::shell

namespace zedo::shell {
namespace {

TEST_F(HomeTest, SubjectFifteenKeepsOneOperationPageOpen)
{
    SubjectHomeShell* home = home_for("15");
    home->show();
    int built = 0;
    // Starts as a non-null marker that is never dereferenced. Finding nullptr afterwards proves
    // that the nested call ran and was refused, which an initial null could not show.
    QWidget* reentered = reinterpret_cast<QWidget*>(1);
    register_home_page("MsWordQuestionPage", [&](SubjectHomeShell& owner, const HomeRoute& route) -> QWidget* {
        ++built;
        // A click that arrives while this opening runs is refused.
        reentered = owner._open_wps_operation_page(route);
        // The factory returns a hidden window without a parent. Showing it and hiding the home is
        // the home's part, as the checks below confirm.
        return new QWidget(nullptr, Qt::Window);
    });
    home->_handle_feature_action("字处理", "全真题库");
    QPointer<QWidget> first = home->active_operation_page();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reentered, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(home->isVisible());
    home->_handle_feature_action("字处理", "全真题库");
    // The second action found the page still open and kept it, so the factory was not called
    // again.
    EXPECT_EQ(built, 1);
    EXPECT_EQ(home->active_operation_page(), first.data());

    // A page on its way home is replaced by a fresh one.
    first->setProperty(OPERATION_PAGE_RETURNING_PROPERTY, true);
    home->_handle_feature_action("字处理", "全真题库");
    EXPECT_EQ(built, 2);
    // The old page is already destroyed when the action returns; no event loop has to run for it.
    EXPECT_TRUE(first.isNull());
    // The factory gave the page no parent, so the test deletes it.
    delete home->active_operation_page();
}

TEST_F(HomeTest, AFailedOperationPageBringsTheHomeBackWithTheReason)
{
    SubjectHomeShell* home = home_for("14");
    home->show();
    register_home_page("WpsWordQuestionPage", [](SubjectHomeShell&, const HomeRoute&) -> QWidget* {
        // The line break and the runs of blanks are deliberate: the reason shown to the user has
        // them folded into single spaces, "bank is broken".
        throw base::ValueError("bank\n   is   broken");
    });
    QString title;
    QString text;
    QObject::connect(home, &SubjectHomeShell::route_failed, [&](const QString& t, const QString& m) {
        title = t;
        text = m;
    });
    // Nothing is read from this catcher. It is armed because the failure may open a message box
    // besides sending the signal.
    zedo::testing::BoxCatcher box;
    box.arm();
    home->_handle_feature_action("WPS文字", "全真题库");
    EXPECT_EQ(title, QStringLiteral("WPS文字页面打开失败"));
    EXPECT_EQ(text, QStringLiteral("无法打开WPS文字页面。\n原因：bank is broken"));
    // The home is visible again and holds no page, so the user can go on from it after the
    // failure.
    EXPECT_TRUE(home->isVisible());
    EXPECT_EQ(home->active_operation_page(), nullptr);
}

} // namespace
} // namespace zedo::shell
