/*
 * Runs the frameless window that leads a candidate from the admission details into the exam. One
 * canvas shows one screen at a time, chosen by m_mode: candidate confirmation, briefing, help, or
 * a bare background while the exam starts. Mouse positions on the canvas are converted to 1920 by
 * 1080 design coordinates, the click, wheel and scroll bar handlers change the state, and redraw
 * then paints the whole screen anew. Callbacks are taken out of m_callbacks before they are
 * called, so each runs at most once, and m_leaving keeps a closing page from ending the entry
 * twice.
 */
#include "mock_exam/ui/preparation_page.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "base/paths.h"
#include "mock_exam/exam_entry_model.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/reference_theme.h"
#include "mock_exam/ui/choice_page.h"
#include "mock_exam/ui/exam_paint.h"
#include "mock_exam/ui/exam_window_style.h"
#include "ui_kit/ui/canvas.h"
#include "ui_kit/ui/motion_animations.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui_tokens.h"
#include "ui_kit/ui_typography.h"

namespace zedo::mock_exam {

namespace {

// The design size in which the boxes below are measured. Drawing multiplies by canvas size /
// design size and clicks divide by it: on a canvas 960 wide, the left edge 1848 of EXIT_BOX lies
// at pixel 924.
constexpr double W = 1920;
constexpr double H = 1080;
constexpr DesignBox EXIT_BOX{1848, 1010, 1910, 1075};
constexpr DesignBox REENTER_BOX{795, 690, 960, 750};
constexpr DesignBox CONFIRM_BOX{965, 690, 1135, 750};
constexpr DesignBox HELP_CLOSE_BOX{1385, 188, 1428, 226};

// The page's pictures, opened once: every screen's and the three that only have to exist. A picture that cannot
// be opened stops the page before it shows (the admission screen says why).
PreparationPictures load_preparation_pictures(const std::string& content_root)
{
    const std::filesystem::path folder = reference_asset_folder(
        content_root.empty() ? std::nullopt : std::optional<std::filesystem::path>(base::utf8_path(content_root)));
    const auto open = [&](const char* name) {
        const std::filesystem::path path = folder / name;
        const QImage image = read_exam_art(path);
        if (image.isNull())
            throw base::FileSystemError(std::string("考试图片无法打开：assets/mock_exam/") + name);
        // Brings every picture to the same format without an alpha channel, so each one is drawn
        // opaque.
        return image.convertToFormat(QImage::Format_RGB888);
    };
    PreparationPictures pictures;
    pictures.background = open("video_background.png");
    pictures.candidate = open("candidate_confirmation_screen.png");
    pictures.briefing[0] = open("briefing_unchecked_screen.png");
    pictures.briefing[1] = open("briefing_checked_screen.png");
    pictures.ms_briefing[0] = open("ms_briefing_unchecked_screen.png");
    pictures.ms_briefing[1] = open("ms_briefing_checked_screen.png");
    pictures.help_window = open("help_window_screen.png");
    pictures.help_content = open("help_content.png");
    pictures.help_track = open("help_scrollbar_track.png");
    pictures.help_thumb = open("help_scrollbar_thumb.png");
    for (const char* name : {"candidate_confirm.png", "briefing_unchecked.png", "briefing_checked.png"})
        open(name);
    return pictures;
}

} // namespace

// The pictures are loaded in the initialiser list, so a failure throws before any of the body
// runs. That initialiser reads m_config, which therefore has to be declared before m_pictures in
// the class. A user or configuration that is not a map becomes an empty one; the subject is kept
// as given and is checked wherever it is read.
MockExamPreparationPage::MockExamPreparationPage(QWidget* home, const base::Value& user, const base::Value& subject,
                                                 const base::Value& config, std::string admission_no,
                                                 Callbacks callbacks, ExamLaunch launch)
    : QWidget(home, Qt::Window | Qt::FramelessWindowHint), m_home(home),
      m_user(user.is_map() ? user : base::Value::map()), m_subject(subject),
      m_config(config.is_map() ? config : base::Value::map()), m_admission_no(std::move(admission_no)),
      m_callbacks(std::move(callbacks)), m_launch(std::move(launch)),
      m_pictures(load_preparation_pictures(member_text(m_config, "_subject_content_root")))
{
    m_code = member_text(m_subject.is_map() ? m_subject : base::Value::map(), "code");
    // Must be set before the first call of colour below, which picks its source by m_theme.
    m_theme = exam_theme_for_config(m_config);
    setWindowTitle("ZEDO计算机等级考试 - 模拟考试");
    setAttribute(Qt::WA_DeleteOnClose);
    const std::string background = colour("login_background", "primary_text");
    setStyleSheet(QString("background: %1;").arg(QString::fromStdString(background)));
    m_canvas = new ui_kit::Canvas(this);
    m_canvas->set_background(background);
    m_canvas->setCursor(Qt::ArrowCursor);
    // The canvas covers the whole window and receives the mouse events, so the page handles them
    // in eventFilter.
    m_canvas->installEventFilter(this);
    // Each resize restarts this single-shot timer, so a series of resize events ends in one
    // redraw, 30 ms after the last of them.
    m_redraw.setSingleShot(true);
    m_redraw.setInterval(30);
    connect(&m_redraw, &QTimer::timeout, this, &MockExamPreparationPage::redraw);

    QScreen* screen = home && home->screen() ? home->screen() : QGuiApplication::primaryScreen();
    // The virtual geometry spans the whole virtual desktop, not just the one screen. An area of
    // 2560 by 1440 at the origin gives a window of 1920 by 1080 at (320, 180); a smaller area is
    // filled completely.
    const QRect area = screen ? screen->virtualGeometry() : QRect(0, 0, 1920, 1080);
    const int width = std::min(1920, area.width());
    const int height = std::min(1080, area.height());
    // Limited by the size just computed, so that on a small desktop the minimum cannot exceed the
    // window itself.
    setMinimumSize(std::min(960, width), std::min(540, height));
    setGeometry(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2, width, height);
    // Qt holds back the resize event of a hidden widget until it is shown, so the canvas is sized
    // by hand; the redraw before show needs the final size for its scale.
    m_canvas->setGeometry(0, 0, width, height);
    force_square_corners(this);
    redraw();
    show();
    ui_kit::animate_window_opacity(this, 0, 1, "page", "enter");
    raise();
}

MockExamPreparationPage::~MockExamPreparationPage()
{
    m_redraw.stop();
}

// `key` names a colour of the exam's reference theme; `token` is the interface colour used instead
// when the configuration has no such theme.
std::string MockExamPreparationPage::colour(const std::string& key, const std::string& token) const
{
    return m_theme ? reference_color(m_theme, key) : ui_kit::color(token);
}

QImage MockExamPreparationPage::fitted(const QImage& picture) const
{
    return fit_exam_picture(picture, std::max(1, m_canvas->width()), std::max(1, m_canvas->height()));
}

// Everything drawn has to lie between begin_canvas_frame and commit_canvas_frame, which gets back
// what the first returned. The axes scale separately so that positions follow the stretched
// picture, while fonts use the smaller factor: a canvas of 1920 by 540 gives sx 1, sy 0.5 and s
// 0.5. A mode without a drawing method of its own, such as "backdrop", shows the background only.
void MockExamPreparationPage::redraw()
{
    ui_kit::Canvas& c = *m_canvas;
    const auto old = begin_canvas_frame(c);
    const double sx = std::max(1, c.width()) / W;
    const double sy = std::max(1, c.height()) / H;
    const double s = std::min(sx, sy);
    if (m_mode == "candidate")
        draw_candidate(sx, sy, s);
    else if (m_mode == "briefing")
        draw_briefing(sx, sy, s);
    else if (m_mode == "help")
        draw_help(sx, sy);
    else
        exam_picture(c, fitted(m_pictures.background));
    commit_canvas_frame(c, old);
}

namespace {

// Takes design coordinates and scales them itself, unlike label below, whose callers pass
// positions that are already scaled.
void box(ui_kit::Canvas& c, const DesignBox& b, double sx, double sy, const std::string& fill,
         const std::string& outline = {})
{
    ui_kit::ItemOptions options;
    options.fill = fill;
    options.outline = outline;
    c.create_rectangle(b.left * sx, b.top * sy, b.right * sx, b.bottom * sy, options);
}

void label(ui_kit::Canvas& c, double x, double y, const std::string& text, const std::string& fill,
           const ui_kit::FontSpec& font, const std::string& anchor = "center", const std::string& tag = {})
{
    ui_kit::ItemOptions options;
    options.text = text;
    options.fill = fill;
    options.font = font;
    options.anchor = anchor;
    if (!tag.empty())
        options.tags = {tag};
    c.create_text(x, y, options);
}

} // namespace

void MockExamPreparationPage::draw_candidate(double sx, double sy, double s)
{
    ui_kit::Canvas& c = *m_canvas;
    exam_picture(c, fitted(m_pictures.candidate));
    const bool office = is_office_suite_exam(m_code, &m_config);
    const ui_kit::FontSpec body = ui_kit::scaled_font("body", 1.0);
    // The size follows the scale but its amount never drops below 8: s 0.5 gives 11.5, rounded to
    // 12, while s 0.3 gives 7 and is raised to 8.
    ui_kit::FontSpec font{body.family, -std::max(8, static_cast<int>(std::lround(23 * s))), "normal"};
    const std::string ink = colour("text", "exam_black");
    if (office || m_code == "66") {
        // The filled panel goes down before the text, so that the three lines stand on a plain
        // ground instead of on the picture. Other subjects get only the admission number, straight
        // on the picture.
        box(c, {995, 420, 1288, 610}, sx, sy, ui_kit::color("exam_panel_background"),
            ui_kit::color("exam_panel_background"));
        const CandidateView view = build_candidate_view(m_user);
        label(c, 1000 * sx, 450 * sy, m_admission_no, ink, font, "w", "candidate_admission");
        label(c, 1000 * sx, 514 * sy, view.name, ink, font, "w", "candidate_name");
        label(c, 1000 * sx, 578 * sy, m_code == "66" ? "999999999999999999" : view.account, ink, font, "w",
              "candidate_account");
    } else {
        label(c, 1000 * sx, 450 * sy, m_admission_no, ink, font, "w", "candidate_admission");
    }
}

void MockExamPreparationPage::draw_briefing(double sx, double sy, double s)
{
    ui_kit::Canvas& c = *m_canvas;
    // The subject-15 or the general briefing, in the read box's state.
    exam_picture(c, fitted((m_code == "15" ? m_pictures.ms_briefing : m_pictures.briefing)[m_read ? 1 : 0]));
    const bool office = is_office_suite_exam(m_code, &m_config);
    // The launch's clock, when it has one, decides the time from which the briefing view is built,
    // so a caller can set it.
    const double now = m_launch.now ? m_launch.now() : wall_clock_seconds();
    const BriefingView view = build_briefing_view(m_config, now);
    // Subject 15 relies on its picture alone. The other Office subjects get a panel with text over
    // the picture, subject 66 gets two time fields, and any other code keeps the bare picture.
    if (office && m_code != "15") {
        box(c, {675, 310, 1245, 675}, sx, sy, colour("white", "card_background"), colour("disabled", "border_control"));
        std::string name = member_text(m_subject.is_map() ? m_subject : base::Value::map(), "name");
        if (name.empty())
            name = "一级计算机基础及Office应用";
        label(c, 960 * sx, 340 * sy, name, colour("text", "text_primary"), ui_kit::exam_canvas_font(18, s, "bold"));
        std::string line;
        char buffer[160];
        // The remaining time is optional, so both tests are needed before it is read. With 3725
        // seconds left the line shows 62分05秒; a new exam shows its full duration instead.
        if (view.is_resume && view.remaining_seconds) {
            std::snprintf(buffer, sizeof buffer, "剩余时间：%lld分%02lld秒    满分：%lld分",
                          static_cast<long long>(*view.remaining_seconds / 60),
                          static_cast<long long>(*view.remaining_seconds % 60),
                          static_cast<long long>(view.total_score));
        } else {
            std::snprintf(buffer, sizeof buffer, "考试时间：%lld分钟    满分：%lld分",
                          static_cast<long long>(view.duration_minutes), static_cast<long long>(view.total_score));
        }
        line = buffer;
        label(c, 960 * sx, 376 * sy, line, colour("text", "text_secondary"), ui_kit::exam_canvas_font(12, s), "center",
              "briefing_time");
        const auto lines = briefing_section_lines(m_config);
        // Fills two columns row by row: index 3 lands in the right column at x 1020 and in the
        // second row at y 462. Four rows end at y 546; a fifth would fall at 588, among the fixed
        // notes below.
        for (std::size_t i = 0; i < lines.size(); ++i)
            label(c, (735 + 285 * static_cast<double>(i % 2)) * sx, (420 + 42 * static_cast<double>(i / 2)) * sy,
                  lines[i], colour("text", "text_primary"), ui_kit::exam_canvas_font(12, s), "w");
        label(c, 735 * sx, 560 * sy, "• 所有操作题文件必须保存在考生文件夹中。", colour("text", "text_secondary"),
              ui_kit::exam_canvas_font(10, s), "w");
        label(c, 735 * sx, 590 * sy, "• 选择题只能进入一次，退出后不能再次作答。", colour("marked", "wrong_text"),
              ui_kit::exam_canvas_font(10, s), "w");
        label(c, 735 * sx, 620 * sy, "• 选择题不单独计时，考试总时长为90分钟。", colour("text", "text_secondary"),
              ui_kit::exam_canvas_font(10, s), "w");
    } else if (m_code == "66") {
        box(c, {773, 638, 920, 685}, sx, sy, "#f5f5f5");
        box(c, {1094, 638, 1270, 685}, sx, sy, "#f5f5f5");
        const ui_kit::FontSpec font{"SimSun", std::max(12, static_cast<int>(std::lround(30 * s))), "normal"};
        // A new exam starts with its whole duration left: 90 minutes become 5400 seconds and are
        // shown as 90分0秒. The seconds are not padded here, unlike in the Office line.
        const std::int64_t remaining =
            view.is_resume && view.remaining_seconds ? *view.remaining_seconds : view.duration_minutes * 60;
        label(c, 780 * sx, 663 * sy, std::to_string(view.duration_minutes) + "分钟", "#000000", font, "w",
              "python_briefing_duration");
        label(c, 1100 * sx, 663 * sy, std::to_string(remaining / 60) + "分" + std::to_string(remaining % 60) + "秒",
              "#fa4501", font, "w", "python_briefing_remaining");
    }
}

void MockExamPreparationPage::draw_help(double sx, double sy)
{
    ui_kit::Canvas& c = *m_canvas;
    exam_picture(c, fitted(m_pictures.help_window));
    const int viewport_w = std::max(1, static_cast<int>(881 * sx));
    const int viewport_h = std::max(1, static_cast<int>(603 * sy));
    // Smooth scaling of the long help picture is costly, so the result is kept and made again only
    // when the viewport width changes. Its height follows from the picture's proportions,
    // multiplied before dividing because these are integers.
    if (m_help_text.isNull() || m_help_width != viewport_w) {
        const QImage& text = m_pictures.help_content;
        m_help_text = text.scaled(viewport_w, std::max(1, text.height() * viewport_w / std::max(1, text.width())),
                                  Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_help_width = viewport_w;
    }
    m_maximum = std::max(0, m_help_text.height() - viewport_h);
    // The wheel handler adds its step without a limit, and a resize can shrink the range, so this
    // is where the scroll position is brought back within 0 and m_maximum.
    m_scroll = std::clamp(m_scroll, 0, m_maximum);
    const int left = static_cast<int>(506 * sx);
    const int top = static_cast<int>(230 * sy);
    exam_picture(c, m_help_text.copy(0, m_scroll, viewport_w, std::min(viewport_h, m_help_text.height())), left, top);
    // The track and thumb positions are kept in canvas pixels for press_scrollbar and
    // drag_scrollbar, which therefore work with the geometry of the last frame drawn.
    m_track_top = top;
    m_track_height = viewport_h;
    const auto [offset, length] = scrollbar_thumb_metrics(m_scroll, m_maximum, viewport_h, viewport_h, m_help_text.height());
    m_thumb_top = top + offset;
    m_thumb_length = length;
    // The scroll bar's pictures, the track as high as the viewport and the thumb as long as its metrics say.
    exam_picture(c, fit_exam_picture(m_pictures.help_track, std::max(1, static_cast<int>(18 * sx)), viewport_h),
                 static_cast<int>(1407 * sx), top);
    const int thumb = exam_picture(
        c, fit_exam_picture(m_pictures.help_thumb, std::max(1, static_cast<int>(9 * sx)), std::max(1, length)),
        static_cast<int>(1414 * sx), m_thumb_top);
    c.configure_item(thumb, [](ui_kit::ItemOptions& options) { options.tags = {"help_thumb"}; });
}

void MockExamPreparationPage::click_design(double x, double y)
{
    if (m_leaving)
        return;
    // Help is handled before everything else, so only its close box responds there and the boxes
    // of the screens beneath it do not. Releasing the button also ends a drag of the scroll bar.
    if (m_mode == "help") {
        m_drag.reset();
        if (point_inside(x, y, HELP_CLOSE_BOX)) {
            m_mode = "briefing";
            redraw();
        }
        return;
    }
    if (point_inside(x, y, EXIT_BOX)) {
        return_home();
        return;
    }
    if (m_mode == "candidate") {
        if (point_inside(x, y, REENTER_BOX)) {
            // The callback is moved to a local and the member is then cleared explicitly, as a
            // moved-from std::function need not be empty. Without a callback, entering the number
            // again simply leads home.
            auto reenter = std::move(m_callbacks.on_reenter);
            m_callbacks.on_reenter = {};
            if (!reenter) {
                return_home();
                return;
            }
            // Set before the call so that closeEvent does not run end_entry, which would report an
            // abort and bring the home back.
            m_leaving = true;
            reenter();
            // Closes only on the next pass of the event loop, after the click has been handled.
            // With the page as context, the call is dropped if the page is destroyed first.
            QTimer::singleShot(0, this, [this] { close(); });
        } else if (point_inside(x, y, CONFIRM_BOX)) {
            auto confirmed = std::move(m_callbacks.on_confirmed);
            m_callbacks.on_confirmed = {};
            if (confirmed)
                confirmed();
            m_mode = "briefing";
            redraw();
        }
        return;
    }
    if (m_mode == "backdrop")
        return; // the exam is starting: a second start would race with the first
    const std::string action = briefing_click_action(x, y, m_read);
    if (action == "toggle_read") {
        m_read = !m_read;
        redraw();
    } else if (action == "start") {
        start_exam();
    } else if (action == "help") {
        m_mode = "help";
        m_scroll = 0;
        redraw();
    }
}

void MockExamPreparationPage::wheel(int delta)
{
    if (m_mode != "help")
        return;
    // Only the sign of `delta` counts; a positive one scrolls up. A canvas 1080 high moves by 150
    // pixels and one 540 high by 75, which is also the smallest step. The redraw limits the
    // result.
    const int step = static_cast<int>(150 * (delta > 0 ? -1 : 1) * std::max(0.5, m_canvas->height() / H));
    m_scroll += step;
    redraw();
}

// `design_x` is in design units, but `canvas_y` is in canvas pixels, like the stored track and
// thumb positions it is compared with.
void MockExamPreparationPage::press_scrollbar(double design_x, double canvas_y)
{
    if (m_mode != "help" || design_x < 1400 || design_x > 1430 || canvas_y < m_track_top ||
        canvas_y > m_track_top + m_track_height)
        return;
    if (canvas_y >= m_thumb_top && canvas_y <= m_thumb_top + m_thumb_length) {
        // Remembers where the thumb was gripped, so that it does not jump when the drag begins: a
        // thumb at 300 pressed at 320 gives 20.
        m_drag = static_cast<int>(canvas_y - m_thumb_top);
        return;
    }
    // A press beside the thumb centres it on the pointer. With the track at 230, a thumb 100 long
    // and a press at 430, the new thumb offset is 430 - 230 - 50 = 150. The drag then goes on from
    // the thumb's middle.
    m_scroll = scroll_from_thumb_top(canvas_y - m_track_top - m_thumb_length / 2, m_maximum, m_track_height,
                                     m_thumb_length);
    m_drag = m_thumb_length / 2;
    redraw();
}

void MockExamPreparationPage::drag_scrollbar(double canvas_y)
{
    if (m_mode != "help" || !m_drag)
        return;
    // Subtracting the grip distance gives the thumb's top edge relative to the track, the same
    // measure as in press_scrollbar.
    m_scroll = scroll_from_thumb_top(canvas_y - m_track_top - *m_drag, m_maximum, m_track_height, m_thumb_length);
    redraw();
}

void MockExamPreparationPage::start_exam()
{
    m_config.as_map().set("_mock_exam_admission_no", m_admission_no);
    // The mode changes before the start: click_design then ignores the briefing's controls, and
    // closeEvent no longer treats a close as the end of the entry.
    m_mode = "backdrop";
    redraw();
    // Lets the background appear before the start occupies the thread. User input is held back
    // meanwhile, so no click is handled halfway through the start.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    try {
        m_control = start_control_page(m_home, m_user, m_subject, m_config, m_launch);
        m_control->set_backdrop(this);
    } catch (const std::exception& error) {
        // Restoring the mode makes the briefing usable again, so the candidate can retry after the
        // message.
        m_mode = "briefing";
        redraw();
        QMessageBox::critical(this, "模拟考试", QString::fromStdString(std::string("答题控制程序启动失败：") + error.what()));
    }
}

// Reports the abort and brings the home back. m_leaving is set first, so that a close set off by
// the callback does not enter here again.
void MockExamPreparationPage::end_entry()
{
    m_leaving = true;
    auto aborted = std::move(m_callbacks.on_aborted);
    m_callbacks.on_aborted = {};
    if (aborted)
        aborted();
    if (m_home) {
        m_home->showNormal();
        m_home->raise();
    }
}

void MockExamPreparationPage::return_home()
{
    if (m_leaving)
        return;
    end_entry();
    // closeEvent finds m_leaving set by end_entry and therefore only closes the window.
    close();
}

bool MockExamPreparationPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_canvas) {
        // The inverse of the drawing scale: on a canvas 960 wide the factor is 2, so a click at
        // pixel 930 becomes 1860 and falls within EXIT_BOX horizontally. Handled events return
        // true and do not reach the canvas.
        const double fx = W / std::max(1, m_canvas->width());
        const double fy = H / std::max(1, m_canvas->height());
        switch (event->type()) {
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton)
                click_design(mouse->position().x() * fx, mouse->position().y() * fy);
            return true;
        }
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            press_scrollbar(mouse->position().x() * fx, mouse->position().y());
            return true;
        }
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->buttons() & Qt::LeftButton)
                drag_scrollbar(mouse->position().y());
            return true;
        }
        case QEvent::Wheel:
            wheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MockExamPreparationPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The canvas follows at once, while the costly repainting waits for the timer.
    m_canvas->setGeometry(0, 0, width(), height());
    m_redraw.start();
}

// Escape goes back one step: from help to the briefing, from the candidate or briefing screen to
// the home. While the exam starts it does nothing.
void MockExamPreparationPage::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (m_mode == "help") {
        m_mode = "briefing";
        redraw();
    } else if (m_mode != "backdrop") {
        return_home();
    }
}

// A close request from the window system arrives here without return_home, so the entry has to be
// ended at this point. return_home and the path for entering the number again have already set
// m_leaving.
void MockExamPreparationPage::closeEvent(QCloseEvent* event)
{
    // Closing the window ends the exam entry, unless the page is leaving or handed over to the exam already.
    if (!m_leaving && m_mode != "backdrop")
        end_entry();
    QWidget::closeEvent(event);
}

} // namespace zedo::mock_exam
