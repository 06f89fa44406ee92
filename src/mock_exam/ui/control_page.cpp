#include "mock_exam/ui/control_page.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>

#include <algorithm>
#include <cmath>

#include "base/paths.h"
#include "mock_exam/exam_geometry.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/record_access.h"
#include "mock_exam/reference_theme.h"
#include "mock_exam/registered_hook.h"
#include "mock_exam/ui/choice_page.h"
#include "mock_exam/ui/drawing_splash.h"
#include "mock_exam/ui/exam_paint.h"
#include "mock_exam/ui/exam_window_style.h"
#include "mock_exam/ui/result_dialog.h"
#include "ui_kit/ui/canvas.h"
#include "ui_kit/ui/motion_animations.h"
#include "ui_kit/ui_typography.h"

namespace zedo::mock_exam {

namespace {

constexpr int POLL_MS = 50;
constexpr int TICK_MS = 500;
constexpr int STRIP_HEIGHT = 40;
constexpr int PYTHON_RETRY_MS = 30000;

bool finished_state(const std::string& state)
{
    return state == "finish" || state == "score_result";
}

std::optional<std::filesystem::path> optional_path(const Value& config, const char* key)
{
    const std::string text = mock_exam::member_text(config, key);
    return text.empty() ? std::nullopt : std::optional<std::filesystem::path>(base::utf8_path(text));
}

RegisteredHook<OfficeControlDefaults>& office_defaults()
{
    static RegisteredHook<OfficeControlDefaults> defaults;
    return defaults;
}

QRect screen_of(QWidget* window)
{
    QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1920, 1080);
}

} // namespace

void set_office_control_defaults(OfficeControlDefaults defaults)
{
    office_defaults().set(std::move(defaults));
}

MockExamControlPage::MockExamControlPage(QWidget* home, const Value& user, const Value& subject, Value& config,
                                         const ExamRepository& repository, Hooks hooks, std::function<double()> now)
    : m_home(home), m_user(user.is_map() ? user : Value::map()), m_subject(subject), m_config(config),
      m_repository(repository), m_hooks(std::move(hooks)), m_now(std::move(now))
{
    if (!m_config.is_map())
        m_config = Value::map();
    m_code = mock_exam::member_text(records::map_or_empty(&m_subject), "code");
    if (m_code.empty())
        m_code = "66";
    m_office = is_office_suite_exam(m_code, &m_config);
    if (m_office) {
        if (const OfficeControlDefaults defaults = office_defaults().get())
            defaults(m_hooks);
    }
    m_variant = controller_tab_variant(m_code);
    m_palette = controller_render_palette(exam_theme_for_config(m_config));
    try {
        m_tabs = controller_tab_targets(build_exam_profile(m_config));
    } catch (const base::ValueError&) {
        // The bound paper brings the profile; until then the controller has no tabs.
    }
    m_mode = controller_start_mode(m_config);
    ensure_exam_deadline(m_config, m_now ? m_now() : wall_clock_seconds());

    m_tick.setSingleShot(true);
    connect(&m_tick, &QTimer::timeout, this, &MockExamControlPage::tick);
    m_poll.setInterval(POLL_MS);
    connect(&m_poll, &QTimer::timeout, this, &MockExamControlPage::poll_drawing);

    ExamStartContext context;
    context.repository = &m_repository;
    context.user = m_user;
    context.subject_code = m_code;
    context.now = m_now;
    const bool resumed = m_mode == "resume";
    m_area = desktop_work_area(m_home ? m_home.data() : nullptr);
    // A new exam binds on a worker thread and is polled, behind a splash that appears only when the drawing
    // takes longer than the loading delay; a continued one binds at once and shows no splash.
    if (!resumed) {
        m_splash = std::make_unique<DrawingSplash>(screen_of(m_home), optional_path(m_config, "_subject_content_root"),
                                                   palette("body"), palette("button"));
        m_loading = std::make_unique<ui_kit::DelayedLoadingController>(
            this,
            [this](int) {
                if (!m_closed && m_splash && m_mode == "drawing") {
                    m_splash->reveal();
                    release_backdrop();
                }
            },
            [this](int) {
                if (m_splash)
                    m_splash->conceal([this] { finish_start(false); });
            });
        m_loading->start();
    }
    m_load = std::make_unique<ExamStartLoad>(m_config, std::move(context), !resumed);
    if (resumed)
        QTimer::singleShot(0, this, [this] { finish_start(true); });
    else
        m_poll.start();
}

MockExamControlPage::~MockExamControlPage()
{
    m_poll.stop();
    m_tick.stop();
    m_load.reset();
    m_loading.reset();
    m_splash.reset();
    delete m_result.data();
    delete m_window.data();
    delete m_strip.data();
}

std::string MockExamControlPage::palette(const std::string& role) const
{
    return m_palette.at(role);
}

void MockExamControlPage::poll_drawing()
{
    if (m_closed) {
        m_poll.stop();
        return;
    }
    if (!m_load->complete())
        return;
    m_poll.stop();
    // A shown splash fades out first and then shows the controller; an error is shown over it at once.
    if (m_load->error().empty() && m_loading && m_loading->visible())
        m_loading->finish();
    else
        finish_start(false);
}

void MockExamControlPage::finish_start(bool resumed)
{
    if (m_closed)
        return;
    if (!m_load->error().empty()) {
        show_box(resumed ? "继续考试" : "模拟考试",
                 (resumed ? "恢复考试失败：" : "抽取试题失败：") + m_load->error(), true);
        close_to_home();
        return;
    }
    m_tabs = m_load->result().tab_targets;
    m_palette = controller_render_palette(exam_theme_for_config(m_config));
    show_controller();
}

void MockExamControlPage::show_controller()
{
    m_mode = "control";
    release_backdrop();
    if (m_loading)
        m_loading.reset(); // no reveal after this point
    if (m_splash) {
        // The splash may be the sender of the call that got here: it goes once this call has returned.
        m_splash->window()->hide();
        QTimer::singleShot(0, this, [this] { m_splash.reset(); });
    }
    // The look-up marks an attempt whose deadline passed as expired.
    m_repository.load_active(user_key_from_user(m_user), m_code);
    const WorkArea& area = m_area;
    const ui_kit::LayoutContract layout = ui_kit::mock_exam_layout(m_office ? "wps_operation" : "operation");

    m_strip = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_strip->setWindowTitle(m_code == "66" ? "二级Python考试状态栏" : "ZEDO考试状态栏");
    const ScreenRect strip = reference_top_bar_geometry(layout, area, true);
    m_strip->setGeometry(strip.x, strip.y, std::max(1, strip.width), std::max(1, strip.height));
    m_strip_canvas = new ui_kit::Canvas(m_strip);
    m_strip_canvas->setGeometry(0, 0, m_strip->width(), m_strip->height());
    m_strip_canvas->installEventFilter(this);

    m_window = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_window->setWindowTitle("ZEDO考试系统");
    const ScreenRect controller = centered_controller_geometry(layout, area, true);
    m_window->setGeometry(controller.x, controller.y, std::max(1, controller.width),
                          std::max(1, controller.height));
    m_canvas = new ui_kit::Canvas(m_window);
    m_canvas->setGeometry(0, 0, m_window->width(), m_window->height());
    m_canvas->set_background(palette("body"));
    m_canvas->installEventFilter(this);
    m_canvas->setMouseTracking(true);
    m_window->installEventFilter(this);

    if (m_hooks.chrome) {
        m_chrome = m_hooks.chrome(*this);
        if (m_chrome)
            m_chrome->track_pointer(m_canvas);
    }
    draw_controller();
    reserve_strip();
    if (m_chrome) {
        try {
            m_chrome->resume(false);
        } catch (const std::exception& error) {
            show_box("模拟考试", error.what(), true);
        }
        draw_controller();
    }
    m_strip->show();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    force_square_corners(m_window);
    force_square_corners(m_strip);
    if (m_home)
        m_home->hide();
    const double deadline = member_number(m_config.get("_mock_exam_deadline_at"));
    const double now = m_now ? m_now() : wall_clock_seconds();
    m_tick.start(deadline <= now ? 0 : TICK_MS);
    if (m_hooks.controller_shown)
        m_hooks.controller_shown(*this);

    // A continued exam returns to the stage it was left in.
    const std::string resume_id = mock_exam::member_text(m_config, "_mock_exam_resume_attempt_id");
    if (!resume_id.empty() && (m_office || m_code == "66")) {
        QTimer::singleShot(0, this, [this, resume_id] {
            const auto attempt = m_repository.load_attempt(resume_id);
            if (!attempt || mock_exam::member_text(*attempt, "status") != "in_progress" || m_mode != "control")
                return;
            std::string stage = mock_exam::member_text(*attempt, "stage");
            if (stage.empty())
                stage = "choice";
            if (stage == "choice" && !choice_entry_blocked(&*attempt))
                open_choice();
            else if (stage == "operation") {
                const double index = member_number(attempt->get("operation_index"));
                open_operation(std::isnan(index) ? 0 : static_cast<std::int64_t>(index));
            }
        });
    }
}

void MockExamControlPage::draw_controller()
{
    if (!m_canvas || !m_strip_canvas)
        return;
    const double deadline = member_number(m_config.get("_mock_exam_deadline_at"));
    const double now = m_now ? m_now() : wall_clock_seconds();
    const double sx = std::max(1, m_strip_canvas->width()) / 1920.0;
    const double sy = std::max(1, m_strip_canvas->height()) / 40.0;
    const double scale = std::min(sx, sy);
    const auto text = [&](ui_kit::Canvas& c, double x, double y, const std::string& content,
                          const std::string& fill, double size, const std::string& anchor = "center",
                          bool bold = false) {
        ui_kit::ItemOptions options;
        options.text = content;
        options.fill = fill;
        options.anchor = anchor;
        options.font = ui_kit::exam_canvas_font(size, scale, bold ? "bold" : "normal");
        return c.create_text(x, y, options);
    };
    const auto rect = [](ui_kit::Canvas& c, double x1, double y1, double x2, double y2, const std::string& fill,
                         const std::string& outline = {}, double width = 1) {
        ui_kit::ItemOptions options;
        options.fill = fill;
        options.outline = outline;
        options.width = width;
        return c.create_rectangle(x1, y1, x2, y2, options);
    };

    // Strip: the background picture when installed, the subject band of the Office shell, the clock.
    ui_kit::Canvas& strip = *m_strip_canvas;
    const auto old_strip = begin_canvas_frame(strip);
    const auto content_root = [&]() -> std::optional<std::filesystem::path> {
        const std::string root = mock_exam::member_text(m_config, "_subject_content_root");
        return root.empty() ? std::nullopt : std::optional<std::filesystem::path>(base::utf8_path(root));
    }();
    const std::filesystem::path strip_path = reference_asset_folder(content_root) / "desktop_exam_top_bar_timer_base.png";
    // A chrome (the Python strip) carries the candidate over the picture's own identity area.
    const QImage strip_picture = m_chrome ? m_chrome->strip_picture(strip_path, strip.width(), strip.height())
                                          : load_exam_picture(strip_path, strip.width(), strip.height());
    if (!strip_picture.isNull())
        exam_picture(strip, strip_picture);
    else
        rect(strip, 0, 0, strip.width(), strip.height(), palette("top_bar"));
    if (m_chrome)
        m_chrome->paint_strip(strip, m_user, mock_exam::member_text(m_config, "_mock_exam_admission_no"));
    if (m_office) {
        const StripOverlay band = wps_top_subject_overlay();
        rect(strip, static_cast<int>(band.left * sx), 0, static_cast<int>(band.right * sx), strip.height(),
             palette("top_bar"));
        std::string name = mock_exam::member_text(records::map_or_empty(&m_subject), "name");
        if (name.empty())
            name = "一级计算机基础及WPS Office应用";
        text(strip, static_cast<int>(band.text_left * sx), static_cast<int>(20 * sy), name, "#FFFFFF", 11, "w");
    }
    text(strip, static_cast<int>(1766 * sx), static_cast<int>(20 * sy),
         clock_text(remaining_seconds(deadline, now)), palette("on_color"), 18);
    text(strip, static_cast<int>(1870 * sx), static_cast<int>(20 * sy), "交卷", palette("on_color"), 10, "center",
         true);
    commit_canvas_frame(strip, old_strip);

    // Controller: the captured surface when installed; the Office shell paints its tabs and entry page over it.
    ui_kit::Canvas& c = *m_canvas;
    if (m_chrome && m_window) {
        // A chrome (subject 66) composes its picture for the window's size, dock edge, maximised state and pin.
        c.setGeometry(0, 0, std::max(1, m_window->width()), std::max(1, m_window->height()));
        const QImage reference = load_exam_picture(controller_reference_asset(m_code, content_root), 750, 450);
        if (!reference.isNull()) {
            const auto old = begin_canvas_frame(c);
            exam_picture(c, m_chrome->controller_picture(reference, c.width(), c.height()));
            commit_canvas_frame(c, old);
            return;
        }
    }
    const auto old = begin_canvas_frame(c);
    const double w = std::max(1, c.width());
    const double h = std::max(1, c.height());
    const double cx = w / 750.0;
    const double cy = h / 450.0;
    const QImage surface = load_exam_picture(controller_reference_asset(m_code, content_root), c.width(), c.height());
    const bool ms_office = m_office && m_variant == "ms_office" && !surface.isNull();
    if (ms_office)
        exam_picture(c, m_ms_surfaces.surface(surface, m_active_tab));
    else if (!surface.isNull())
        exam_picture(c, surface);
    else
        rect(c, 0, 0, w, h, palette("body"));
    // The MS Office screenshot shows the choice page already; another tab gets its entry page painted over.
    const bool ms_page = ms_office && m_active_tab > 0;
    if (ms_page)
        rect(c, 0, static_cast<int>(46 * cy), w, h, palette("body"), palette("border"));
    if ((m_office && !ms_office) || surface.isNull() || ms_page) {
        const int band = static_cast<int>(46 * cy);
        if (!ms_page) {
            const auto bounds = controller_tab_bounds(static_cast<int>(m_tabs.size()), m_variant);
            for (std::size_t i = 0; i < m_tabs.size() && i < bounds.size(); ++i) {
                rect(c, static_cast<int>(bounds[i].first * cx), 0, static_cast<int>(bounds[i].second * cx), band,
                     static_cast<int>(i) == m_active_tab ? palette("tab_fill") : palette("tab_inactive"),
                     palette("border"));
                const ControllerTabIcon icon = controller_tab_icon(m_tabs[i].code, exam_theme_for_config(m_config),
                                                                   m_palette);
                const int left = bounds[i].first;
                rect(c, static_cast<int>((left + 9) * cx), static_cast<int>(10 * cy),
                     static_cast<int>((left + 27) * cx), static_cast<int>(35 * cy), icon.fill, palette("border"));
                text(c, (left + 18) * cx, 22.5 * cy, icon.label, icon.foreground, 9, "center", true);
                text(c, static_cast<int>((bounds[i].first + 34) * cx), band / 2, m_tabs[i].title,
                     palette("on_color"), 9, "w");
            }
            const auto labels = controller_window_labels();
            const auto controls = controller_window_controls();
            for (std::size_t i = 0; i < controls.size(); ++i) {
                rect(c, static_cast<int>(controls[i].left * cx), 0, static_cast<int>(controls[i].right * cx), band,
                     palette("tab_fill"), palette("border"));
                text(c, (controls[i].left + controls[i].right) / 2.0 * cx, band / 2, labels[i].first,
                     palette("on_color"), 9);
            }
            rect(c, 0, band, w, h, palette("body"), palette("toolbar"));
        }
        const ControllerTabTarget* active =
            m_tabs.empty() ? nullptr : &m_tabs[static_cast<std::size_t>(std::clamp<int>(
                                            m_active_tab, 0, static_cast<int>(m_tabs.size()) - 1))];
        const ControllerPageCopy copy = controller_page_copy(active);
        text(c, 375 * cx, 116 * cy, copy.intro, palette("text"), 11);
        const DesignBox button = CONTROLLER_BUTTON_BOX;
        rect(c, button.left * cx, button.top * cy, button.right * cx, button.bottom * cy, palette("button"),
             palette("border"), std::max(1, static_cast<int>(2 * cx)));
        text(c, (button.left + button.right) / 2 * cx, (button.top + button.bottom) / 2 * cy, copy.button,
             palette("on_color"), 14, "center", true);
        const double notice_y[] = {240, 278, 315};
        for (int i = 0; i < 3; ++i)
            text(c, 375 * cx, notice_y[i] * cy, copy.notices[static_cast<std::size_t>(i)], palette("text"), 11);
    }
    commit_canvas_frame(c, old);
}

void MockExamControlPage::tick()
{
    if (m_closed || m_mode != "control")
        return;
    const double deadline = member_number(m_config.get("_mock_exam_deadline_at"));
    const double now = m_now ? m_now() : wall_clock_seconds();
    if (deadline <= now && m_code == "66") {
        // The Python hand-in scores on its own worker; one that did not get under way is tried again later.
        const bool started = hand_in(true, false);
        if (!started && !m_closed && m_mode == "control")
            m_tick.start(PYTHON_RETRY_MS);
        return;
    }
    if (deadline <= now) {
        // Exactly one automatic hand-in; the clock stays stopped whatever its outcome. The Office result
        // window closes the exam itself; a catalogue exam goes home (a failed hand-in keeps the attempt).
        hand_in(true, true);
        if (!m_office)
            close_to_home();
        return;
    }
    if (m_hooks.before_tick)
        m_hooks.before_tick(*this);
    if (m_closed || m_mode != "control")
        return;
    draw_controller();
    m_tick.start(TICK_MS);
}

bool MockExamControlPage::hand_in(bool automatic, bool announce)
{
    std::string state = "error";
    std::string failure;
    if (!m_hooks.submit) {
        failure = "交卷功能不可用";
    } else {
        try {
            state = m_hooks.submit(*this, automatic);
        } catch (const std::exception& error) {
            failure = error.what();
        }
    }
    if (m_code == "66" && m_hooks.submit) {
        // The Python hand-in reports its own progress, errors and result through its windows.
        return finished_state(state) || state == "scoring";
    }
    if (finished_state(state)) {
        m_mode = "result";
        m_tick.stop();
        // Said only once the hand-in's scoring has finished.
        if (!m_office && announce)
            show_box("模拟考试", "考试时间已结束，系统已自动交卷。");
        return true;
    }
    if (!m_office && automatic)
        show_box("模拟考试", "自动交卷失败：" + (failure.empty() ? state : failure) + "\n考试存档仍保留，请从继续考试交卷。",
                 true);
    return false;
}

void MockExamControlPage::show_wps_result(const Value& result, bool automatic)
{
    m_mode = "result";
    m_tick.stop();
    m_app_bar.release();
    if (m_window)
        m_window->hide();
    if (m_strip)
        m_strip->hide();
    QWidget* parent = m_window ? m_window.data() : m_home.data();
    auto* window = new WpsMockResultDialog(parent, result, automatic, [this] { close_to_home(); },
                                           exam_theme_for_config(m_config));
    m_result = window;
    window->show();
    window->raise();
    window->activateWindow();
}

void MockExamControlPage::apply_window_action(const std::string& action)
{
    if (!m_window)
        return;
    constexpr int top = STRIP_HEIGHT;
    const auto place = [this](int x, int y, int width, int height) {
        m_window->setGeometry(x, y, width, height);
        if (m_canvas)
            m_canvas->setGeometry(0, 0, width, height);
        draw_controller();
    };
    if (action == "pin") {
        m_topmost = !m_topmost;
        m_window->setWindowFlag(Qt::WindowStaysOnTopHint, m_topmost);
        m_window->show();
    } else if (action == "minimize") {
        if (m_strip)
            m_strip->hide();
        m_minimized = true;
        m_window->showMinimized();
    } else if (action == "maximize") {
        if (!m_maximized) {
            m_restore_geometry = m_window->geometry();
            m_maximized = true;
            place(m_area.left, m_area.top + top, m_area.right - m_area.left, m_area.bottom - m_area.top - top);
        } else {
            m_maximized = false;
            place(m_restore_geometry.x(), m_restore_geometry.y(), m_restore_geometry.width(),
                  m_restore_geometry.height());
        }
    } else if (action == "dock_left" || action == "dock_right") {
        const int width = std::max(1, (m_area.right - m_area.left) / 2);
        const int height = std::max(1, m_area.bottom - m_area.top - top);
        m_maximized = false;
        place(action == "dock_left" ? m_area.left : m_area.right - width, m_area.top + top, width, height);
    }
}

void MockExamControlPage::release_backdrop()
{
    if (!m_backdrop)
        return;
    m_backdrop->hide();
    m_backdrop->deleteLater();
    m_backdrop = nullptr;
}

void MockExamControlPage::restore_minimized()
{
    m_minimized = false;
    if (m_closed || m_mode != "control" || !m_window)
        return;
    if (m_strip) {
        m_strip->show();
        m_strip->raise();
    }
    m_window->raise();
    force_square_corners(m_window);
}

void MockExamControlPage::point_controller(double x, double y, bool pressed)
{
    if (!m_canvas)
        return;
    m_canvas->delete_items("pointer_feedback");
    const std::optional<DesignBox> box =
        control_box(x, y, m_office, static_cast<int>(m_tabs.size()), m_variant);
    if (!box) {
        m_canvas->setCursor(Qt::ArrowCursor);
        return;
    }
    m_canvas->setCursor(Qt::PointingHandCursor);
    pointer_outline(*m_canvas, *box, palette(pressed ? "button" : "tab_inactive"), pressed);
}

void MockExamControlPage::release_on_controller(double x, double y)
{
    if (!m_canvas)
        return;
    if (!m_chrome) {
        click_controller(x * 750 / std::max(1, m_canvas->width()), y * 450 / std::max(1, m_canvas->height()));
        return;
    }
    if (const std::optional<QPointF> point = m_chrome->design_point(x, y, m_canvas->width(), m_canvas->height()))
        click_controller(point->x(), point->y());
}

void MockExamControlPage::click_controller(double x, double y)
{
    if (m_canvas)
        m_canvas->delete_items("pointer_feedback");
    if (m_closed || m_mode != "control")
        return;
    if (m_hooks.controller_click && m_hooks.controller_click(*this, x, y))
        return;
    const ControllerClick click = controller_click(x, y, m_office, m_tabs, m_variant, m_active_tab);
    if (click.action == "select_tab") {
        m_active_tab = click.tab;
        draw_controller();
    } else if (click.action == "choice") {
        request_choice();
    } else if (click.action == "operation") {
        open_operation(click.operation_index);
    } else if (!click.action.empty()) {
        apply_window_action(click.action);
    }
}

void MockExamControlPage::click_strip(double x)
{
    if (m_closed || m_mode != "control")
        return;
    if (m_hooks.strip_click && m_hooks.strip_click(*this, x))
        return;
    if (x < 1820)
        return;
    if (m_office) {
        hand_in(false, false);
    } else {
        close_to_home();
    }
}

void MockExamControlPage::request_choice()
{
    const auto active = m_repository.load_active(user_key_from_user(m_user), m_code);
    if (active && choice_entry_blocked(&*active)) {
        show_box("", "选择题部分已提交作答，不能再次进入！");
        return;
    }
    if (!ask("选择题部分只能进入一次，退出后不能再次进入，确认现在进入？") || m_closed || m_mode != "control")
        return;
    open_choice();
}

void MockExamControlPage::open_choice()
{
    ChoiceExamPage::Callbacks callbacks;
    callbacks.on_choice_finished = [this] { choice_finished(); };
    // The choice window announces a completed automatic hand-in itself and then goes home.
    callbacks.on_exam_expired = [this] { return hand_in(true, false); };
    callbacks.on_home = [this] { close_to_home(); };
    if (m_hooks.before_tick)
        callbacks.on_tick = [this] { m_hooks.before_tick(*this); };
    if (m_hooks.confirm)
        callbacks.confirm_finish = [confirm = m_hooks.confirm](std::int64_t unanswered) {
            return confirm("有" + std::to_string(unanswered) + "个选择题未作答，确认结束选择题部分？");
        };
    try {
        m_choice = new ChoiceExamPage(nullptr, m_user, m_subject, m_config, m_repository, std::move(callbacks), m_now);
        m_choice->setAttribute(Qt::WA_DeleteOnClose);
        m_choice->set_answer_card(m_hooks.open_answer_card);
        m_choice->set_help(m_hooks.open_choice_help);
        m_choice->show();
        m_choice->raise();
        m_repository.save_choice_status(m_choice->session().attempt_id(), "in_progress");
    } catch (const std::exception& error) {
        delete m_choice.data();
        show_box("模拟考试", std::string("选择题考试启动失败：") + error.what(), true);
        return;
    }
    m_tick.stop();
    m_app_bar.release(); // the choice window covers the whole screen
    if (m_window)
        m_window->hide();
    if (m_strip)
        m_strip->hide();
    m_mode = "choice";
}

void MockExamControlPage::choice_finished()
{
    if (m_closed)
        return;
    m_choice = nullptr;
    reserve_strip();
    operation_return_choice();
}

bool MockExamControlPage::operation_return_choice()
{
    if (m_closed || !m_window || !m_strip)
        return false;
    m_mode = "control";
    draw_controller();
    m_strip->show();
    m_window->showNormal();
    m_window->raise();
    m_window->activateWindow();
    const double deadline = member_number(m_config.get("_mock_exam_deadline_at"));
    const double now = m_now ? m_now() : wall_clock_seconds();
    m_tick.start(deadline <= now ? 0 : TICK_MS);
    if (m_hooks.controller_shown)
        m_hooks.controller_shown(*this);
    return true;
}

void MockExamControlPage::set_strip_height(int height, QWidget* window)
{
    m_strip_height = std::max(1, height);
    if (m_mode != "choice" && !m_closed)
        reserve_strip(window);
}

void MockExamControlPage::open_operation(std::int64_t index)
{
    const auto active = m_repository.load_active(user_key_from_user(m_user), m_code);
    const double expected = member_number(m_config.get("_mock_exam_total_questions"));
    const std::size_t count = std::isnan(expected) || expected <= 0 ? 46 : static_cast<std::size_t>(expected);
    const Value* ids = active ? active->get("question_ids") : nullptr;
    if (!ids || !ids->is_sequence() || ids->items().size() != count) {
        show_box("模拟考试", "本次考试题目尚未准备完成。", true);
        return;
    }
    try {
        if (!m_hooks.open_operation)
            throw base::Error("操作题窗口不可用");
        if (!m_hooks.open_operation(*this, index))
            return;
    } catch (const std::exception& error) {
        show_box("模拟考试", std::string("操作题窗口启动失败：") + error.what(), true);
        return;
    }
    m_tick.stop();
    if (m_window)
        m_window->hide();
    if (m_strip)
        m_strip->hide();
    m_mode = "operation";
}

void MockExamControlPage::close_to_home()
{
    if (m_closed || m_mode == "submitting")
        return;
    m_closed = true;
    m_poll.stop();
    m_tick.stop();
    m_app_bar.release();
    if (m_chrome)
        m_chrome->release();
    release_backdrop();
    m_loading.reset();
    if (m_splash) {
        m_splash->window()->hide();
        QTimer::singleShot(0, this, [this] { m_splash.reset(); });
    }
    if (m_window)
        m_window->deleteLater();
    if (m_strip)
        m_strip->deleteLater();
    if (m_home) {
        m_home->showNormal();
        m_home->raise();
        m_home->activateWindow();
    }
    emit exam_closed();
}

void MockExamControlPage::reserve_strip(QWidget* window)
{
    // The strip in front holds the reservation: the shell places (and shows) the window it registers, so the
    // hidden controller strip must not take it while an operation section shows its own.
    QWidget* strip = window ? window : m_strip.data();
    if (!strip)
        return;
    try {
        m_app_bar.reserve(strip, m_strip_height);
    } catch (const std::exception& error) {
        show_box("模拟考试", std::string("顶部横条工作区预留失败：") + error.what(), true);
        strip->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
}

void MockExamControlPage::show_box(const std::string& title, const std::string& text, bool warning)
{
    QWidget* parent = m_window ? m_window.data() : m_home.data();
    if (warning)
        QMessageBox::critical(parent, QString::fromStdString(title), QString::fromStdString(text));
    else
        QMessageBox::information(parent, QString::fromStdString(title), QString::fromStdString(text));
}

bool MockExamControlPage::ask(const std::string& text)
{
    if (m_hooks.confirm)
        return m_hooks.confirm(text);
    return QMessageBox::question(m_window, "", QString::fromStdString(text)) == QMessageBox::Yes;
}

bool MockExamControlPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_canvas && (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress)) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPointF at = mouse->position();
        if (m_chrome) {
            // A chrome (subject 66) shows the hand cursor over the live controls and draws no outline.
            const std::optional<QPointF> point =
                m_chrome->design_point(at.x(), at.y(), m_canvas->width(), m_canvas->height());
            const bool live = point && control_box(point->x(), point->y(), false).has_value();
            m_canvas->setCursor(live ? Qt::PointingHandCursor : Qt::ArrowCursor);
        } else {
            point_controller(at.x() * 750 / std::max(1, m_canvas->width()),
                             at.y() * 450 / std::max(1, m_canvas->height()), event->type() == QEvent::MouseButtonPress);
        }
    }
    if (watched == m_canvas && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            release_on_controller(mouse->position().x(), mouse->position().y());
        return true;
    }
    if (watched == m_window && event->type() == QEvent::Resize && m_chrome)
        QTimer::singleShot(0, this, [this] { draw_controller(); });
    if (watched == m_window && event->type() == QEvent::WindowStateChange && m_minimized &&
        !m_window->isMinimized())
        restore_minimized();
    const ExamEventRoutes routes{nullptr, m_strip_canvas, m_window, {},
                                 [this](double x, [[maybe_unused]] double y) { click_strip(x); },
                                 [this] { close_to_home(); }};
    return route_exam_event(watched, event, routes) || QObject::eventFilter(watched, event);
}

} // namespace zedo::mock_exam
