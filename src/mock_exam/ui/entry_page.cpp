/*
 * Shows a full-screen window that moves from a loading state to a login state and then hands over
 * to the preparation page. A detached worker prepares the paper and leaves its result in a shared
 * block, which a timer on the window's thread polls, so widgets are touched on that thread alone.
 * The login follows at once, or after the spinner has faded out if it had appeared. The closed
 * flag is set before the window goes away, and late timers and callbacks check it. The mode string
 * decides what is drawn and whether clicks count.
 */
#include "mock_exam/ui/entry_page.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <thread>

#include "base/paths.h"
#include "mock_exam/exam_entry_model.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/reference_theme.h"
#include "mock_exam/ui/choice_page.h"
#include "mock_exam/ui/exam_paint.h"
#include "mock_exam/ui/exam_window_style.h"
#include "mock_exam/ui/preparation_page.h"
#include "ui_kit/reference_exam_tokens.h"
#include "ui_kit/ui/canvas.h"
#include "ui_kit/ui/motion_animations.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui/window_helpers.h"
#include "ui_kit/ui_tokens.h"
#include "ui_kit/ui_typography.h"

namespace zedo::mock_exam {

namespace {

constexpr double BASE_W = 3840;
constexpr double BASE_H = 2160;
// The boxes are left, top, right and bottom in picture coordinates, used both to draw and to test
// clicks. On a 1920×1080 canvas they halve: the next button covers x 925 to 1052.5 and y 575 to
// 625.
constexpr DesignBox SPINNER_BOX{1808, 930, 2033, 1155};
constexpr DesignBox NEXT_BOX{1850, 1150, 2105, 1250};
constexpr DesignBox EXIT_BOX{3685, 2015, 3825, 2155};
constexpr DesignBox INPUT_BOX{1867, 1037, 2405, 1105};

std::optional<std::filesystem::path> content_root(const base::Value& config)
{
    const std::string root = member_text(config, "_subject_content_root");
    // An empty setting means no root at all, not a path made from an empty string.
    return root.empty() ? std::nullopt : std::optional<std::filesystem::path>(base::utf8_path(root));
}

} // namespace

// The worker's result: the prepared configuration or the error, published before `complete`.
struct MockExamFullscreenImagePage::Load {
    // Guards the configuration and the error text; the flag is atomic and can be polled without
    // it.
    std::mutex lock;
    base::Value config;
    std::string error;
    std::atomic<bool> complete{false};
};

MockExamFullscreenImagePage::MockExamFullscreenImagePage(QWidget* home, const base::Value& subject,
                                                         const base::Value& user, const base::Value& config,
                                                         ExamLaunch launch)
    : QWidget(home, Qt::Window | Qt::FramelessWindowHint), m_home(home), m_subject(subject),
      m_user(user.is_map() ? user : base::Value::map()), m_config(config.is_map() ? config : base::Value::map()),
      m_launch(std::move(launch))
{
    m_code = member_text(m_subject.is_map() ? m_subject : base::Value::map(), "code");
    m_theme = exam_theme_for_config(m_config);
    setWindowTitle("ZEDO计算机等级考试 - 模拟考试");
    // Closing deletes the page, so whatever may outlive it has to hold a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    const std::string background = colour("login_background", "exam_black");
    setStyleSheet(QString("MockExamFullscreenImagePage { background: %1; }").arg(QString::fromStdString(background)));
    m_spinner = tinted_spinner(reference_asset_folder(content_root(m_config)) / "loading_spinner.png",
                               colour("button_blue", "primary"));
    m_canvas = new ui_kit::Canvas(this);
    m_canvas->set_background(background);
    // The canvas covers the window and gets the mouse events first; the filter brings its releases
    // to this page.
    m_canvas->installEventFilter(this);
    m_entry = new QLineEdit(m_canvas);
    m_entry->setFrame(false);
    m_entry->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_entry->setStyleSheet(QString("QLineEdit { border: none; background: %1; color: %2; }")
                               .arg(QString::fromStdString(colour("white", "card_background")),
                                    QString::fromStdString(colour("text", "text_primary"))));
    std::string admission = member_text(m_config, "_mock_exam_admission_no");
    m_entry->setText(QString::fromStdString(admission.empty() ? DEFAULT_ADMISSION_NO : admission));
    m_entry->hide();
    // This signal comes from typing and not from setText, so the cleaning can write the text back
    // without calling itself again.
    connect(m_entry, &QLineEdit::textEdited, this, [this] { clean_entry(); });
    connect(m_entry, &QLineEdit::returnPressed, this, &MockExamFullscreenImagePage::continue_entry);

    // Every resize restarts this timer, so a burst of resize events ends in one redraw 30 ms after
    // the last of them.
    m_redraw.setSingleShot(true);
    m_redraw.setInterval(30);
    connect(&m_redraw, &QTimer::timeout, this, &MockExamFullscreenImagePage::draw);
    m_spin.setInterval(90);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        m_angle = std::fmod(m_angle - 12 + 360, 360);
        draw_spinner();
    });
    m_poll.setInterval(50);
    connect(&m_poll, &QTimer::timeout, this, &MockExamFullscreenImagePage::poll);

    resize(1280, 720);
    setWindowState(Qt::WindowFullScreen);
    force_square_corners(this);
    // Painted before the window is shown, so that its first appearance already has content.
    draw();
    show();
    // Full screen when the window system allows it, else zoomed, else 1280×720 in the middle of the screen.
    if (!isFullScreen()) {
        showMaximized();
        if (!isMaximized())
            ui_kit::center_window(this, 1280, 720);
    }
    raise();
    ui_kit::animate_window_opacity(this, 0, 1, "page", "enter");

    // The first callback fades the spinner in. The second runs when loading finishes with the
    // spinner visible: it fades from the current opacity, which may still be below 1, and opens
    // the login at the end of the fade.
    m_loading = std::make_unique<ui_kit::DelayedLoadingController>(
        this,
        [this](int) {
            // The reveal comes after a delay, in which the page may have closed or moved on to the
            // login.
            if (m_closed || m_mode != "loading")
                return;
            m_spinner_visible = true;
            ui_kit::animate_value(this, 0, 1, ui_kit::motion_duration("normal", false), [this](double value) {
                m_opacity = value;
                draw_spinner();
            }, "enter");
            m_spin.start();
        },
        [this](int) {
            m_spin.stop();
            ui_kit::animate_value(this, m_opacity, 0, ui_kit::motion_duration("normal", false),
                                  [this](double value) {
                                      m_opacity = value;
                                      draw_spinner();
                                  },
                                  "exit", 6, std::nullopt, false, [this] { show_login(); });
        });
    m_loading->start();

    // The preparation runs on its own thread over a copy; the page reads the result once it is complete.
    m_load = std::make_shared<Load>();
    // The thread owns copies and a share of the result block and never captures the page, so
    // closing the page early leaves it nothing dangling. The lambda is mutable because the
    // preparation changes its copy of the configuration, which is then moved out.
    std::thread([load = m_load, config = m_config, code = m_code]() mutable {
        try {
            prepare_entry_paper(config, code);
            std::lock_guard guard(load->lock);
            load->config = std::move(config);
        } catch (const std::exception& error) {
            std::lock_guard guard(load->lock);
            load->error = error.what();
        }
        // Set last, on success and on a caught error alike, so a reader that sees true finds the
        // result already stored.
        load->complete = true;
    }).detach();
    m_poll.start();
}

MockExamFullscreenImagePage::~MockExamFullscreenImagePage()
{
    // The worker is not waited for; it finishes on its own share of the result block, and the
    // result is then dropped.
    m_closed = true;
    m_poll.stop();
    m_spin.stop();
}

bool MockExamFullscreenImagePage::load_complete() const
{
    return m_load->complete;
}

std::string MockExamFullscreenImagePage::colour(const std::string& key, const std::string& token) const
{
    // A theme supplies the colour by key; without one the general interface colour named by the
    // token is used.
    return m_theme ? reference_color(m_theme, key) : ui_kit::color(token);
}

void MockExamFullscreenImagePage::poll()
{
    if (m_closed) {
        m_poll.stop();
        return;
    }
    if (!m_load->complete)
        return;
    // Stopped before anything else because the message box below runs its own event loop, in which
    // a live timer would enter this method again.
    m_poll.stop();
    std::string error;
    {
        // The error and the configuration are taken under one lock, and the page's configuration
        // is replaced only when there is no error.
        std::lock_guard guard(m_load->lock);
        error = m_load->error;
        if (error.empty())
            m_config = m_load->config;
    }
    if (!error.empty()) {
        // Marking the page closed first makes any callback still under way return early. The home
        // is brought back before the message, which needs it as parent, and the page is deleted
        // once the message has been dismissed.
        m_closed = true;
        m_loading.reset();
        hide();
        if (m_home)
            ui_kit::show_window_without_fullscreen_flash(m_home);
        QMessageBox::critical(m_home, "模拟考试", QString::fromStdString("题目加载失败：" + error));
        deleteLater();
        return;
    }
    // The theme is looked up again because the prepared configuration has just replaced the one it
    // was chosen from.
    m_theme = exam_theme_for_config(m_config);
    if (m_loading && m_loading->visible())
        m_loading->finish(); // the spinner fades out, then the login screen shows
    else {
        m_loading.reset();
        show_login();
    }
}

void MockExamFullscreenImagePage::show_login()
{
    // The fade that leads here can end after the user has already left the page.
    if (m_closed)
        return;
    m_spinner_visible = false;
    m_mode = "login";
    draw();
    // The page is the timer's context object, so a page destroyed within the 40 ms is not called.
    QTimer::singleShot(40, this, [this] { focus_entry(true); });
}

void MockExamFullscreenImagePage::focus_entry(bool select)
{
    // Callers come through a delay, so the state is checked again here and not only when the timer
    // was started.
    if (m_closed || m_mode != "login")
        return;
    m_entry->setFocus();
    if (select)
        m_entry->selectAll();
    else
        m_entry->deselect();
    m_entry->setCursorPosition(static_cast<int>(m_entry->text().size()));
}

void MockExamFullscreenImagePage::clean_entry()
{
    const std::string typed = m_entry->text().toStdString();
    const std::string cleaned = normalize_admission_no(typed);
    // The text is written back only if cleaning changed it. Otherwise an edit in the middle of the
    // number would throw the cursor to the end.
    if (cleaned != typed) {
        m_entry->setText(QString::fromStdString(cleaned));
        m_entry->setCursorPosition(static_cast<int>(m_entry->text().size()));
    }
}

void MockExamFullscreenImagePage::draw()
{
    ui_kit::Canvas& c = *m_canvas;
    // The canvas is fitted to the window on every draw, which is how a resize reaches it; picture,
    // text and input field all take their scale from its size.
    c.setGeometry(0, 0, width(), height());
    const int w = std::max(1, c.width());
    const int h = std::max(1, c.height());
    const auto old = begin_canvas_frame(c);
    const bool loading = m_mode == "loading";
    const QImage picture = load_exam_picture(
        reference_asset_folder(content_root(m_config)) / (loading ? "loading_screen.png" : "candidate_login.png"), w, h);
    const double sx = w / BASE_W;
    const double sy = h / BASE_H;
    // Fonts follow the smaller of the two scales, so a window of another shape does not make the
    // text too large for its region. At 1920×1080 this is 0.5, and doubling it for the canvas
    // fonts gives 1.
    const double s = std::min(sx, sy);
    if (!picture.isNull()) {
        exam_picture(c, picture);
    } else {
        // The screen drawn plainly when its picture is not installed: the same regions, labelled.
        ui_kit::ItemOptions text;
        text.fill = "#FFFFFF";
        text.font = ui_kit::exam_canvas_font(loading ? 16 : 18, s * 2, "bold");
        text.text = loading ? "正在准备试题，请稍候…" : "请输入准考证号";
        c.create_text(w / 2.0, (loading ? 1300 : 960) * sy, text);
        if (!loading) {
            // The plain buttons use the same boxes as the click test, so the login works without
            // its picture.
            for (const auto& [box, caption, fill] :
                 {std::tuple{NEXT_BOX, "下一步", ui_kit::color("primary")},
                  std::tuple{EXIT_BOX, "退出", ui_kit::color("wrong_text")}}) {
                ui_kit::ItemOptions button;
                button.fill = fill;
                c.create_rectangle(box.left * sx, box.top * sy, box.right * sx, box.bottom * sy, button);
                ui_kit::ItemOptions label;
                label.text = caption;
                label.fill = "#FFFFFF";
                label.font = ui_kit::exam_canvas_font(12, s * 2, "bold");
                c.create_text((box.left + box.right) / 2 * sx, (box.top + box.bottom) / 2 * sy, label);
            }
        }
    }
    commit_canvas_frame(c, old);
    // While loading, the input field stays hidden and the spinner is drawn apart from the frame,
    // because its timer later repaints it alone.
    if (loading) {
        m_entry->hide();
        draw_spinner();
        return;
    }
    // 538 and 68 are the width and height of the input box, 2405 - 1867 and 1105 - 1037. At
    // 1920×1080 the field is 269×34 at x 933, y 518.
    m_entry->setGeometry(static_cast<int>(INPUT_BOX.left * sx), static_cast<int>(INPUT_BOX.top * sy),
                         std::max(1, static_cast<int>(538 * sx)), std::max(1, static_cast<int>(68 * sy)));
    // Subject 66 has its own font, with a size of 28 times the scale but at least 10: a scale of
    // 0.5 gives 14, and 0.25 gives 7, raised to 10.
    ui_kit::FontSpec font = m_code == "66"
                                ? ui_kit::FontSpec{ui_kit::REFERENCE_RANDOM_FONT,
                                                   -std::max(10, static_cast<int>(std::lround(28 * s))), "normal"}
                                : ui_kit::scaled_font("exam_admission", s, 10);
    m_entry->setFont(ui_kit::to_qfont(font));
    m_entry->show();
    m_entry->raise();
}

void MockExamFullscreenImagePage::draw_spinner()
{
    ui_kit::Canvas& c = *m_canvas;
    // Only the spinner's own item is replaced, which spares a repaint of the full picture on each
    // tick. Removing it before the check also clears it when it should no longer show.
    c.delete_items("loading_spinner");
    if (!m_spinner_visible || m_mode != "loading")
        return;
    const double sx = std::max(1, c.width()) / BASE_W;
    const double sy = std::max(1, c.height()) / BASE_H;
    // The box is 225 units square; at 1920×1080 that is 112.5, cut to 112 pixels.
    const int width = std::max(1, static_cast<int>((SPINNER_BOX.right - SPINNER_BOX.left) * sx));
    const int height = std::max(1, static_cast<int>((SPINNER_BOX.bottom - SPINNER_BOX.top) * sy));
    int id = 0;
    if (!m_spinner.isNull()) {
        id = exam_picture(c, turned_spinner(m_spinner, width, height, m_angle, m_opacity), SPINNER_BOX.left * sx,
                          SPINNER_BOX.top * sy);
    } else {
        ui_kit::ItemOptions arc;
        arc.outline = colour("button_blue", "primary");
        arc.width = std::max(2, width / 12);
        arc.start = m_angle;
        arc.extent = 90;
        id = c.create_arc(SPINNER_BOX.left * sx, SPINNER_BOX.top * sy, SPINNER_BOX.left * sx + width,
                          SPINNER_BOX.top * sy + height, arc);
    }
    // The tag is what lets the next call find and delete this item.
    c.add_tag(id, "loading_spinner");
}

void MockExamFullscreenImagePage::click_picture(double x, double y)
{
    // The same point means nothing while loading, so clicks are dropped until the login is up.
    if (m_closed || m_mode != "login")
        return;
    if (point_inside(x, y, NEXT_BOX))
        continue_entry();
    else if (point_inside(x, y, EXIT_BOX))
        close_to_home();
}

void MockExamFullscreenImagePage::continue_entry()
{
    if (m_closed || m_mode != "login")
        return;
    // Cleaned again because the number filled in from the configuration has never gone through the
    // typing signal.
    clean_entry();
    const std::string number = m_entry->text().trimmed().toStdString();
    if (!valid_admission_no(number)) {
        // Nothing but ASCII digits gets this far; an empty field only takes the focus.
        focus_entry(false);
        return;
    }
    MockExamPreparationPage::Callbacks callbacks;
    // The callbacks belong to the preparation page, which may outlive this one, so they hold a
    // guarded pointer and do nothing once this page is gone or closed.
    callbacks.on_reenter = [self = QPointer<MockExamFullscreenImagePage>(this)] {
        if (!self || self->m_closed)
            return;
        self->m_mode = "login";
        self->show();
        self->raise();
        self->draw();
        QTimer::singleShot(40, self, [self] { self->focus_entry(true); });
    };
    const auto finish = [self = QPointer<MockExamFullscreenImagePage>(this)] {
        if (self && !self->m_closed) {
            // Set before closing so that the close handler does not bring the home forward.
            // Confirming and aborting both end this page this way.
            self->m_closed = true;
            self->close();
        }
    };
    callbacks.on_confirmed = finish;
    callbacks.on_aborted = finish;
    try {
        // This page hides only after the next one has been built. If building throws, the login is
        // still there to show the error and to try again.
        m_preparation = new MockExamPreparationPage(m_home, m_user, m_subject, m_config, number, std::move(callbacks),
                                                    m_launch);
        m_preparation->raise();
        hide();
    } catch (const std::exception& error) {
        show();
        QMessageBox::critical(this, "模拟考试", QString::fromStdString(std::string("考试准备页面启动失败：") + error.what()));
    }
}

void MockExamFullscreenImagePage::close_to_home()
{
    if (m_closed)
        return;
    // Set first so that a second request, such as another press of Escape, returns at once and the
    // later close does not show the home again.
    m_closed = true;
    m_poll.stop();
    m_spin.stop();
    if (m_home)
        ui_kit::show_window_without_fullscreen_flash(m_home);
    hide();
    // The page is hidden at once but closed 20 ms later, and that close deletes it.
    QTimer::singleShot(20, this, [this] { close(); });
}

bool MockExamFullscreenImagePage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_canvas && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Widget pixels are turned into picture coordinates: x 960 on a canvas 1920 wide becomes
        // 1920. Releases of other buttons are swallowed without acting.
        if (mouse->button() == Qt::LeftButton)
            click_picture(mouse->position().x() * BASE_W / std::max(1, m_canvas->width()),
                          mouse->position().y() * BASE_H / std::max(1, m_canvas->height()));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MockExamFullscreenImagePage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_redraw.start();
}

void MockExamFullscreenImagePage::keyPressEvent(QKeyEvent* event)
{
    // Escape works while loading as well as at the login; the worker is left to finish.
    if (event->key() == Qt::Key_Escape)
        close_to_home();
    else
        QWidget::keyPressEvent(event);
}

void MockExamFullscreenImagePage::closeEvent(QCloseEvent* event)
{
    // The flag is still clear only when the close did not start in this class, for example when
    // the window system asked for it. Then the home has to be shown here.
    if (!m_closed) {
        m_closed = true;
        if (m_home)
            ui_kit::show_window_without_fullscreen_flash(m_home);
    }
    QWidget::closeEvent(event);
}

namespace {

// The entry window as `open_mock_exam` sees it.
class EntryPageHandle : public MockExamPage {
public:
    // The page deletes itself on close, so the handle only watches it: raising a page that is gone
    // does nothing, and dropping the handle does not close the page.
    explicit EntryPageHandle(MockExamFullscreenImagePage* page) : m_page(page) {}
    // User input is held back, so a click cannot start an action while the layout settles.
    void flush_layout() override { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }
    void raise_to_top() override
    {
        if (m_page) {
            m_page->raise();
            m_page->activateWindow();
        }
    }

private:
    QPointer<MockExamFullscreenImagePage> m_page;
};

} // namespace

MockExamPageFactory entry_page_factory(QWidget* home, const base::Value& user, const base::Value& config,
                                       ExamLaunch launch)
{
    // The factory may run later than this call, so it keeps copies of the user and the
    // configuration and a guarded pointer to the home.
    return [home = QPointer<QWidget>(home), user, config, launch](MockExamParent&, const shell::SubjectIdentity& subject)
               -> std::shared_ptr<MockExamPage> {
        const base::Value subject_map(base::Map{{"code", subject.code}, {"name", subject.name}});
        auto* page = new MockExamFullscreenImagePage(home, subject_map, user, config, launch);
        return std::make_shared<EntryPageHandle>(page);
    };
}

} // namespace zedo::mock_exam
