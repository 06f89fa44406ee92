/*
 * Builds sample pages of the kit's controls in their various states and can save them as PNG
 * pictures. Each page function creates a top-level window, fills a grid with captioned controls
 * and shows it; states that depend on the pointer are produced with simulated events.
 * build_control_gallery() sets up the fonts, builds the pages and runs the event loop until
 * animations have ended. save_control_gallery() photographs those pages, then a progress dialog in
 * two states, and deletes the pages.
 */
#include "ui_kit/ui/control_gallery.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QThread>
#include <QVBoxLayout>

#include "base/errors.h"
#include "base/paths.h"
#include "ui_kit/prompt_segments.h"
#include "ui_kit/ui/choice_option_card.h"
#include "ui_kit/ui/containers.h"
#include "ui_kit/ui/imaging.h"
#include "ui_kit/ui/login_field.h"
#include "ui_kit/ui/pill_button.h"
#include "ui_kit/ui/practice_buttons.h"
#include "ui_kit/ui/question_badges.h"
#include "ui_kit/ui/scoring_progress_dialog.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::ui_kit {
namespace {

namespace fs = std::filesystem;

// Creates a page without a parent, so whoever receives it has to delete it. The grid is handed
// back through the reference and belongs to the page.
QWidget* page_widget(const char* title, QGridLayout*& grid)
{
    auto* page = make_filled_frame(nullptr, color("page"));
    page->setWindowTitle(title);
    grid = new QGridLayout(page);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(14);
    return page;
}

QLabel* caption(const std::string& text)
{
    // The label has no parent yet; adding it to a layout installed on a page makes it a child of
    // that page.
    auto* label = new QLabel(QString::fromStdString(text));
    label->setFont(to_qfont(font_for("auxiliary")));
    return label;
}

// Simulates the pointer entering at (4, 4) without moving the real cursor. sendEvent() delivers
// directly, so the widget's handler has run when this returns.
void hover(QWidget* widget)
{
    QEnterEvent event(QPointF(4, 4), widget->mapToGlobal(QPointF(4, 4)), widget->mapToGlobal(QPointF(4, 4)));
    QApplication::sendEvent(widget, &event);
}

void hold_pressed(QWidget* widget)
{
    // A real press is preceded by an enter event, so the same order is kept here. No release
    // follows, which leaves the widget in its pressed look.
    hover(widget);
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(4, 4), widget->mapToGlobal(QPointF(4, 4)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

QWidget* buttons_page()
{
    QGridLayout* grid = nullptr;
    QWidget* page = page_widget("按钮与输入框", grid);
    // One logical row takes two grid rows: row 2 puts the caption in grid row 4 and the control in
    // grid row 5. The alignment keeps the control at its own size instead of stretching it over
    // the cell.
    auto add = [grid](int row, int column, const std::string& label, QWidget* widget) {
        grid->addWidget(caption(label), row * 2, column);
        grid->addWidget(widget, row * 2 + 1, column, Qt::AlignLeft | Qt::AlignTop);
    };
    add(0, 0, "PillButton", new PillButton(page, "登录", {}));
    auto* hovered = new PillButton(page, "悬停", {});
    add(0, 1, "悬停", hovered);
    auto* pressed = new PillButton(page, "按下", {});
    add(0, 2, "按下", pressed);
    PillButtonOptions off;
    off.disabled = true;
    add(0, 3, "禁用", new PillButton(page, "不可用", {}, off));
    auto* loading = new PillButton(page, "登录中…", {}, off);
    // Loading is set on a button that is also disabled, so this sample shows the two states
    // combined.
    loading->set_loading(true);
    add(1, 0, "加载中（禁用）", loading);
    PillButtonOptions narrow;
    // The width of 56 leaves too little room for the title on one line, which is what this sample
    // demonstrates.
    narrow.width = 56;
    narrow.height = 44;
    add(1, 1, "两行标题", new PillButton(page, "开始练习", {}, narrow));
    PillButtonOptions soft;
    soft.fill = color("primary_soft");
    soft.hover_fill = color("primary_soft_hover");
    soft.text_color = color("primary_text");
    soft.outline = color("focus_ring");
    add(1, 2, "柔和按钮", new PillButton(page, "查看解析", {}, soft));
    auto* account = new PillButton(page, "我的账户", {});
    // Resizes after construction, to show the button redrawn at a size other than the one it was
    // built with.
    account->set_size(94, 36);
    add(1, 3, "set_size 94×36", account);

    auto* field = new LoginField(page, std::nullopt, 44);
    field->setFixedWidth(260);
    field->entry()->setText("13800000000");
    add(2, 0, "LoginField", field);
    auto* focused = new LoginField(page, '*', 44);
    focused->setFixedWidth(260);
    focused->entry()->setText("secret");
    add(2, 1, "聚焦（密码）", focused);
    auto* disabled_field = new LoginField(page, std::nullopt, 44);
    disabled_field->setFixedWidth(260);
    disabled_field->set_state("disabled");
    add(2, 2, "禁用", disabled_field);

    add(3, 0, "PracticeToolbarButton", new PracticeToolbarButton(page, "上一题", {}));
    ToolbarButtonOptions exam;
    exam.outline = color("choice_outline");
    exam.width = 80;
    add(3, 1, "黑色描边", new PracticeToolbarButton(page, "交卷", {}, exam));
    auto* pressed_tool = new PracticeToolbarButton(page, "按下", {});
    add(3, 2, "按下", pressed_tool);

    auto* category = new PracticeCategoryButton(page, "单选题", "12", {});
    category->setFixedWidth(200);
    add(4, 0, "PracticeCategoryButton", category);
    auto* selected = new PracticeCategoryButton(page, "多选题", "8", {});
    selected->setFixedWidth(200);
    selected->set_selected(true);
    add(4, 1, "选中", selected);
    auto* crisp = new PracticeCategoryButton(page, "判断题", "5", {}, 31, true);
    crisp->setFixedWidth(200);
    add(4, 2, "考试样式", crisp);

    auto* card = new ChoiceCategoryCard(page, "网络基础", "24", {});
    card->setFixedWidth(260);
    add(5, 0, "ChoiceCategoryCard", card);
    auto* selected_card = new ChoiceCategoryCard(page, "综合应用", "9", {});
    selected_card->setFixedWidth(260);
    // The selection animation starts here, before the page is shown, and finishes while
    // build_control_gallery() runs the event loop.
    selected_card->set_selected(true);
    add(5, 1, "选中", selected_card);

    page->resize(1180, 720);
    page->show();
    // Pointer states are applied after show(), when the layout has placed the buttons and
    // mapToGlobal() gives their final positions.
    hover(hovered);
    hold_pressed(pressed);
    hold_pressed(pressed_tool);
    // A window has one focus widget at a time, so just one field can be shown focused.
    focused->entry()->setFocus();
    return page;
}

// Two circles share the centre (320, 180) of the 640 × 360 picture, so cropping or distortion by
// the option card would be easy to see.
QImage placeholder_picture()
{
    QImage picture(640, 360, QImage::Format_RGBA8888);
    picture.fill(QColor(QString::fromStdString(color("secondary_background"))));
    fill_ellipse(picture, 220, 80, 420, 280, parse_colour(color("primary_soft_hover")));
    fill_ellipse(picture, 280, 140, 360, 220, parse_colour(color("primary")));
    return picture;
}

// The directory must already exist and be writable, because the sample picture is stored in it
// before a card loads it.
QWidget* choices_page(const fs::path& asset_dir)
{
    QGridLayout* grid = nullptr;
    QWidget* page = page_widget("选项与题号", grid);
    auto* options = new QVBoxLayout;
    grid->addLayout(options, 0, 0, 1, 1);
    // Cards arrive without a parent and are adopted by the page here. Returning the card lets the
    // caller chain set_result() onto it.
    auto option = [page, options](const std::string& label, ChoiceOptionCard* card, int width = 520) {
        card->setParent(page);
        card->setFixedWidth(width);
        options->addWidget(caption(label));
        options->addWidget(card);
        return card;
    };
    option("ChoiceOptionCard", new ChoiceOptionCard(nullptr, "A", "A. 操作系统是计算机系统的核心软件", {}));
    option("正确", new ChoiceOptionCard(nullptr, "B", "B. 选中的答案", {}))->set_result("correct");
    option("错误", new ChoiceOptionCard(nullptr, "C", "C. 答错的选项", {}))->set_result("wrong");
    option("淡化", new ChoiceOptionCard(nullptr, "D", "D. 不是答案的选项", {}))->set_result("dim");
    // The flags after the empty picture value are positional: compact, crisp, reader. One true
    // therefore selects compact, and false, true selects crisp.
    option("紧凑", new ChoiceOptionCard(nullptr, "E", "E. 紧凑选项", {}, {base::Value(), true}))
        ->set_result("correct");
    option("考试样式", new ChoiceOptionCard(nullptr, "F", "F. 考试样式", {}, {base::Value(), false, true}))
        ->set_result("correct");
    // The text is long enough to wrap at a width of 520, so this card has to grow beyond its
    // initial height of 52.
    option("阅读布局（Python）",
           new ChoiceOptionCard(nullptr, "G",
                                "G. 阅读布局的选项文字较长，会自动换行，卡片随内容增高，圆点与第一行对齐。"
                                "再加一些文字，让它换到第三行为止，看看高度是否合适。",
                                {}, {base::Value(), false, false, true}));
    const fs::path picture = asset_dir / "gallery_option.png";
    placeholder_picture().save(QString::fromStdString(base::path_utf8(picture)), "PNG");
    // Both the file and the asset root have to be in place before the next card is created: its
    // constructor already draws and looks the picture up by its relative name.
    set_asset_root(asset_dir);
    auto* side = new QGridLayout;
    grid->addLayout(side, 0, 1, Qt::AlignTop);
    auto* with_image = new ChoiceOptionCard(page, "H", "H. 带图片的选项", {},
                                            {base::Value(std::string("gallery_option.png")), false, false, false});
    with_image->setFixedWidth(520);
    side->addWidget(caption("带图片"), 0, 0, 1, 8);
    side->addWidget(with_image, 1, 0, 1, 8);

    side->addWidget(caption("QuestionNumberBadge"), 2, 0, 1, 8);
    int column = 0;
    for (const char* result : {"", "correct", "wrong"}) {
        auto* badge = new QuestionNumberBadge(page, "12", 54, false);
        // Tests the first character, so an entry without text skips set_result() and leaves the
        // badge as constructed.
        if (*result) {
            badge->set_result(std::string(result));
        }
        side->addWidget(badge, 3, column++);
    }
    // The column carries on from the loop: three badges take columns 0 to 2 and these two take 3
    // and 4.
    side->addWidget(new QuestionNumberBadge(page, "7", 40, false), 3, column++);
    side->addWidget(new QuestionNumberBadge(page, "8", 54, false, true), 3, column++);

    const std::vector<std::string> states = {"unanswered", "correct", "wrong", "marked", "unavailable"};
    const std::vector<std::pair<std::string, PickerOptions>> forms = {
        {"标准", {}}, {"选中", {}}, {"考试样式", {false, true}}, {"参考紧凑", {true}}, {"平滑", {false, false, true, true}}};
    // Each form uses two grid rows, a caption and its buttons: 4 and 5 for the first form, 6 and 7
    // for the second.
    int row = 4;
    for (const auto& [label, form] : forms) {
        side->addWidget(caption("QuestionPickerButton " + label), row++, 0, 1, 8);
        column = 0;
        for (const auto& state : states) {
            auto* picker = new QuestionPickerButton(page, std::to_string(column + 1), state, {}, form);
            // One form shows every state selected. The last form selects just its first button, so
            // both looks appear side by side.
            picker->set_selected(label == "选中" || (label == "平滑" && column == 0));
            side->addWidget(picker, row, column++);
        }
        ++row;
    }
    page->resize(1180, 900);
    page->show();
    return page;
}

QWidget* containers_page()
{
    QGridLayout* grid = nullptr;
    QWidget* page = page_widget("容器", grid);
    // The options are positional: fill, outline, radius and the two paddings. At 420 × 220 with
    // padding 32 the body becomes 356 × 156.
    auto* container = new RoundedContainer(page, {color("panel"), "", 22, 32, 32});
    container->setFixedSize(420, 220);
    // Constructing the layout with the body as parent installs it there. The container sets the
    // body's geometry and the layout arranges what is inside.
    auto* inside = new QVBoxLayout(container->body());
    inside->addWidget(new QLabel("RoundedContainer 的 body"));
    grid->addWidget(container, 0, 0);
    auto* side = new RoundedContainer(page, {color("sidebar"), color("sidebar_panel_line"), 24, 18, 18});
    side->setFixedSize(300, 220);
    grid->addWidget(side, 0, 1);
    auto* panel = new RoundedPanel(page, 220, {"", "", 24, 30, 26});
    panel->setFixedWidth(420);
    new QVBoxLayout(panel->window_frame());
    // The layout was installed by its constructor without keeping a pointer, so it is fetched back
    // from the frame.
    panel->window_frame()->layout()->addWidget(new QLabel("RoundedPanel 的 window_frame"));
    grid->addWidget(panel, 1, 0);
    auto* bars = new QVBoxLayout;
    // The values cover both ends of the bar, its middle and a fill that is narrow compared with
    // its height.
    for (double value : {0.0, 5.0, 50.0, 100.0}) {
        auto* bar = new ScoringProgressBar(page, 420, 16);
        bar->set_value(value);
        bars->addWidget(caption("ScoringProgressBar " + std::to_string(static_cast<int>(value)) + "%"));
        bars->addWidget(bar);
    }
    grid->addLayout(bars, 1, 1);
    page->resize(1000, 560);
    page->show();
    return page;
}

// Runs the event loop for a while so that timers (animations, the first layout) have run.
void settle(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        // The 10 ms limit keeps a busy queue from holding the loop, and the sleep keeps an idle
        // one from using a full core. The wait lasts at least the requested time and may overrun
        // it slightly.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

} // namespace

std::vector<GalleryPage> build_control_gallery(const fs::path& asset_dir)
{
    // Fonts come first because captions and controls ask for them while the pages are being built.
    configure_typography();
    // The pages are separate top-level windows, all open at once; the caller takes ownership and
    // has to delete them.
    std::vector<GalleryPage> pages = {
        {"buttons", buttons_page()}, {"choices", choices_page(asset_dir)}, {"containers", containers_page()}};
    settle(400); // hover and selection animations reach their end
    return pages;
}

// Returns the written files in order: the three pages, then the progress and error views. A
// picture that cannot be written ends the run with an exception.
std::vector<fs::path> save_control_gallery(const fs::path& dir)
{
    fs::create_directories(dir);
    std::vector<fs::path> written;
    auto save = [&written, &dir](QWidget* widget, const std::string& name) {
        const fs::path file = dir / base::utf8_path(name + ".png");
        // grab() renders the widget into a pixmap rather than copying the screen, so windows lying
        // on top do not appear in the picture.
        if (!widget->grab().save(QString::fromStdString(base::path_utf8(file)), "PNG")) {
            throw base::FileSystemError("cannot write the gallery picture", base::path_utf8(file));
        }
        written.push_back(file);
    };
    // The output directory doubles as the asset directory, so it also receives the sample picture,
    // which is not in the returned list.
    auto pages = build_control_gallery(dir);
    for (const auto& page : pages) {
        save(page.widget, page.name);
    }
    // This widget is never shown and serves only as the dialog's parent. Being declared first, it
    // is destroyed after the dialog.
    QWidget owner;
    ScoringProgressDialog progress(&owner);
    progress.update_progress(42, "正在运行考生程序…");
    // Running the event loop briefly lets the new text be laid out and painted before the picture
    // is taken.
    settle(50);
    save(progress.window(), "scoring_progress");
    // The same dialog switches to its error view, so the earlier picture must already have been
    // saved.
    progress.show_error("程序运行超过 10 秒，已停止。请检查是否有死循环或等待输入的语句。", {});
    settle(50);
    save(progress.window(), "scoring_error");
    progress.close();
    for (auto& page : pages) {
        // The pages have no parent that would delete them; deleting a page takes its child
        // controls with it.
        delete page.widget;
    }
    return written;
}

} // namespace zedo::ui_kit
