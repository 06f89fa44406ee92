/*
 * Takes a candidate through one mock exam: it draws or resumes an attempt, shows the status strip
 * and controller window, opens the choice and operation sections and hands the paper in. m_mode
 * says which stage owns the screen, and late callbacks test it together with m_closed before they
 * act. The constructor starts the load, finish_start takes its outcome and show_controller builds
 * the windows. Opening a section hides those windows and stops the clock; operation_return_choice
 * brings both back. Modal boxes and hooks can let other events run, so the state is checked again
 * after several of them.
 */
#include "mock_exam/ui/control_page.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include <algorithm>
#include <cmath>

#include "base/paths.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/record_access.h"
#include "mock_exam/reference_theme.h"
#include "mock_exam/registered_hook.h"
#include "mock_exam/ui/drawing_splash.h"
#include "mock_exam/ui/exam_window_style.h"
#include "mock_exam/ui/result_dialog.h"
#include "ui_kit/ui/canvas.h"
#include "ui_kit/ui/motion_animations.h"

namespace zedo::mock_exam {

namespace {

constexpr int POLL_MS = 50;
constexpr int TICK_MS = 500;
// The wait before another automatic hand-in when one for code "66" returned false.
constexpr int PYTHON_RETRY_MS = 30000;

// "scoring" is not finished: hand_in accepts it separately, for code "66" alone.
bool finished_state(const std::string& state)
{
    return state == "finish" || state == "score_result";
}

// Turns empty text into no path, so callers need not tell an empty path from a missing one.
std::optional<std::filesystem::path> optional_path(const Value& config, const char* key)
{
    const std::string text = mock_exam::member_text(config, key);
    return text.empty() ? std::nullopt : std::optional<std::filesystem::path>(base::utf8_path(text));
}

// The static is built on the first call, so a registration made during another file's static
// initialisation still finds it ready.
RegisteredHook<OfficeControlDefaults>& office_defaults()
{
    static RegisteredHook<OfficeControlDefaults> defaults;
    return defaults;
}

// Falls back from the window's screen to the primary one, then to a fixed 1920x1080 rectangle, so
// a null window still gives a usable area.
QRect screen_of(QWidget* window)
{
    QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1920, 1080);
}

} // namespace

// The constructor reads this hook once, so a page that already exists does not pick up a later
// registration.
void set_office_control_defaults(OfficeControlDefaults defaults)
{
    office_defaults().set(std::move(defaults));
}

MockExamControlPage::MockExamControlPage(QWidget* home, const Value& user, const Value& subject, Value& config,
                                         const ExamRepository& repository, Hooks hooks, std::function<double()> now)
    : m_home(home), m_user(user.is_map() ? user : Value::map()), m_subject(subject), m_config(config),
      m_repository(repository), m_hooks(std::move(hooks)), m_now(std::move(now))
{
    // The steps below read members of m_config or fill them in, so a value of another kind gives
    // way to an empty map.
    if (!m_config.is_map())
        m_config = Value::map();
    // A subject without a code counts as "66", which also selects the Python branches in tick and
    // hand_in.
    m_code = mock_exam::member_text(records::map_or_empty(&m_subject), "code");
    if (m_code.empty())
        m_code = "66";
    m_office = is_office_suite_exam(m_code, &m_config);
    // The defaults run after the caller's hooks have been moved into m_hooks, and before any hook
    // is used.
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
    // An injected m_now replaces the wall clock here and in each deadline comparison below; mixing
    // the two would make the deadline meaningless.
    ensure_exam_deadline(m_config, m_now ? m_now() : wall_clock_seconds());

    // Single-shot, so a tick must arm the next one itself. A path through tick that returns
    // without a start leaves the clock stopped.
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
                // The delay can run out after the page was closed or the controller took over, and
                // the splash must not appear then. The backdrop goes after the splash is up, which
                // avoids a bare screen between them.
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
    // Even a resumed start waits for the event loop: finish_start may open a modal box or emit
    // exam_closed, and the creator must first get the finished object back to connect to it.
    if (resumed)
        QTimer::singleShot(0, this, [this] { finish_start(true); });
    else
        m_poll.start();
}

// The load goes before the splash, and the result window before the controller that may be its
// parent. The strip and controller were created without a Qt parent, so they are deleted here
// unless close_to_home already had them removed.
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
    // Stopped before going on, because an error box runs its own event loop, in which another poll
    // would call finish_start a second time.
    m_poll.stop();
    // A shown splash fades out first and then shows the controller; an error is shown over it at once.
    if (m_load->error().empty() && m_loading && m_loading->visible())
        m_loading->finish();
    else
        finish_start(false);
}

// Both kinds of start end here. A failed load is reported while the page is still open, and then
// the page goes home without building a controller.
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
    // The bound paper's tabs replace those the constructor took from the configuration, which may
    // be none.
    m_tabs = m_load->result().tab_targets;
    m_palette = controller_render_palette(exam_theme_for_config(m_config));
    show_controller();
}

void MockExamControlPage::show_controller()
{
    // Set first, so that a reveal still pending sees that the mode is no longer "drawing" and does
    // nothing.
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
    // A side of 0 or less becomes 1, so the window and the canvas sized from it are not empty.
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
        // A chrome that cannot resume is reported, but the exam still opens. The second drawing
        // below picks up what the resume changed.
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
    // Home is hidden last, when the exam windows are already up.
    if (m_home)
        m_home->hide();
    const double deadline = member_number(m_config.get("_mock_exam_deadline_at"));
    const double now = m_now ? m_now() : wall_clock_seconds();
    // With a deadline of 1000 and a clock at 1000 the tick comes at once through the event loop;
    // at 999.9 it comes after 500 ms and finds the deadline passed. A deadline of NaN compares
    // false and does not expire.
    m_tick.start(deadline <= now ? 0 : TICK_MS);
    if (m_hooks.controller_shown)
        m_hooks.controller_shown(*this);

    // A continued exam returns to the stage it was left in.
    const std::string resume_id = mock_exam::member_text(m_config, "_mock_exam_resume_attempt_id");
    if (!resume_id.empty() && (m_office || m_code == "66")) {
        // Runs after show_controller has returned. The attempt is read again and the mode tested,
        // since a hand-in or a click may have come first.
        QTimer::singleShot(0, this, [this, resume_id] {
            const auto attempt = m_repository.load_attempt(resume_id);
            if (!attempt || mock_exam::member_text(*attempt, "status") != "in_progress" || m_mode != "control")
                return;
            std::string stage = mock_exam::member_text(*attempt, "stage");
            if (stage.empty())
                stage = "choice";
            // Calls open_choice directly, so a candidate who was already inside is not asked the
            // enter-once question again. When entry is blocked the controller simply stays.
            if (stage == "choice" && !choice_entry_blocked(&*attempt))
                open_choice();
            else if (stage == "operation") {
                const double index = member_number(attempt->get("operation_index"));
                open_operation(std::isnan(index) ? 0 : static_cast<std::int64_t>(index));
            }
        });
    }
}

// Acts in "control" mode alone: it redraws and arms the next tick, or hands in once the deadline
// is reached. In the choice section the choice page watches the deadline itself.
void MockExamControlPage::tick()
{
    if (m_closed || m_mode != "control")
        return;
    const double deadline = member_number(m_config.get("_mock_exam_deadline_at"));
    const double now = m_now ? m_now() : wall_clock_seconds();
    if (deadline <= now && m_code == "66") {
        // The Python hand-in scores on its own worker; one that did not get under way is tried again later.
        const bool started = hand_in(true, false);
        // True also covers scoring still under way, so only a hand-in that did not start is
        // repeated. The mode test leaves the clock stopped if the page moved on meanwhile.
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
    // The hook may have closed the page or opened another stage; drawing and arming the clock
    // would then bring back a controller that is no longer in charge.
    if (m_closed || m_mode != "control")
        return;
    draw_controller();
    m_tick.start(TICK_MS);
}

// Runs the submit hook and judges the state text it returns; an exception becomes the failure text
// and leaves the state at "error". `announce` affects only the success box. A manual hand-in that
// fails returns false without a box here.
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
    // Mode and clock are left alone for this code. Without a submit hook it goes on to the general
    // failure box instead.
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
    // The exception text wins over the state: a hook that returns "error" without throwing gives a
    // message ending in "error".
    if (!m_office && automatic)
        show_box("模拟考试", "自动交卷失败：" + (failure.empty() ? state : failure) + "\n考试存档仍保留，请从继续考试交卷。",
                 true);
    return false;
}

// The controller is hidden rather than deleted because it is the result window's parent. Mode
// "result" keeps tick from acting but still lets close_to_home through when the dialog calls back.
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

// May be called repeatedly: the pointer is cleared on the first call. Deletion waits for the event
// loop, but the widget vanishes at once.
void MockExamControlPage::release_backdrop()
{
    if (!m_backdrop)
        return;
    m_backdrop->hide();
    m_backdrop->deleteLater();
    m_backdrop = nullptr;
}

void MockExamControlPage::request_choice()
{
    const auto active = m_repository.load_active(user_key_from_user(m_user), m_code);
    if (active && choice_entry_blocked(&*active)) {
        show_box("", "选择题部分已提交作答，不能再次进入！");
        return;
    }
    // The clock keeps running while the question is open, so the deadline may hand the exam in
    // before the answer arrives; hence the tests after it.
    if (!ask("选择题部分只能进入一次，退出后不能再次进入，确认现在进入？") || m_closed || m_mode != "control")
        return;
    open_choice();
}

// Controller, clock and mode stay untouched until the choice page is up and its status stored, so
// a failed start leaves the candidate where they were.
void MockExamControlPage::open_choice()
{
    ChoiceExamPage::Callbacks callbacks;
    callbacks.on_choice_finished = [this] { choice_finished(); };
    // The choice window announces a completed automatic hand-in itself and then goes home.
    callbacks.on_exam_expired = [this] { return hand_in(true, false); };
    callbacks.on_home = [this] { close_to_home(); };
    if (m_hooks.before_tick)
        callbacks.on_tick = [this] { m_hooks.before_tick(*this); };
    // Left empty, this callback makes the choice page ask with its own question box. The hook is
    // copied, so the callback does not refer back to this page.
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
        // Saving the status can fail after the window is already showing, so that window has to be
        // removed here.
        delete m_choice.data();
        show_box("模拟考试", std::string("选择题考试启动失败：") + error.what(), true);
        return;
    }
    // The choice page has its own clock and reports the deadline through on_exam_expired; a second
    // clock here could hand in twice.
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
    // Only forgets the pointer; the page deletes itself on closing. The strip's space is then
    // reserved again, since open_choice released it.
    m_choice = nullptr;
    reserve_strip();
    operation_return_choice();
}

// Shows the hidden controller again and restarts the clock, at once if the deadline passed
// meanwhile. Returns false when the page is closed or its windows are gone.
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

// Opens the operation section at `index` only for a completely drawn paper, and hides the
// controller only after the hook reports success. A hook returning false leaves the controller in
// place without a message.
void MockExamControlPage::open_operation(std::int64_t index)
{
    const auto active = m_repository.load_active(user_key_from_user(m_user), m_code);
    const double expected = member_number(m_config.get("_mock_exam_total_questions"));
    // A total that is NaN or not positive falls back to 46. The match is exact: a total of 40
    // refuses a paper with 39 or 41 ids.
    const std::size_t count = std::isnan(expected) || expected <= 0 ? 46 : static_cast<std::size_t>(expected);
    const Value* ids = active ? active->get("question_ids") : nullptr;
    if (!ids || !ids->is_sequence() || ids->items().size() != count) {
        show_box("模拟考试", "本次考试题目尚未准备完成。", true);
        return;
    }
    try {
        // Thrown so that a missing hook ends in the same box as a failing one.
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

// Goes home once: m_closed is set before anything is torn down, so repeated calls and pending
// callbacks stop at their first test. Mode "submitting" refuses, which keeps the page in place
// during a hand-in.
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
        // The splash may be calling this function, so it is destroyed later. If the page dies
        // first, Qt drops the callback and the destructor frees the splash.
        QTimer::singleShot(0, this, [this] { m_splash.reset(); });
    }
    // The call may come from an event of these very windows, so their deletion waits until it has
    // returned.
    if (m_window)
        m_window->deleteLater();
    if (m_strip)
        m_strip->deleteLater();
    if (m_home) {
        m_home->showNormal();
        m_home->raise();
        m_home->activateWindow();
    }
    // Emitted last, when home is visible again and nothing below needs the page's members.
    emit exam_closed();
}

// Blocks until the box is dismissed while timers keep firing, so callers must expect the mode to
// have changed afterwards. Home is the parent until the controller window exists.
void MockExamControlPage::show_box(const std::string& title, const std::string& text, bool warning)
{
    QWidget* parent = m_window ? m_window.data() : m_home.data();
    if (warning)
        QMessageBox::critical(parent, QString::fromStdString(title), QString::fromStdString(text));
    else
        QMessageBox::information(parent, QString::fromStdString(title), QString::fromStdString(text));
}

// A confirm hook replaces the box entirely. Without one, closing the box by any means other than
// Yes counts as a refusal.
bool MockExamControlPage::ask(const std::string& text)
{
    if (m_hooks.confirm)
        return m_hooks.confirm(text);
    return QMessageBox::question(m_window, "", QString::fromStdString(text)) == QMessageBox::Yes;
}

} // namespace zedo::mock_exam

