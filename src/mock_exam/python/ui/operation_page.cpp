/*
 * Runs the program-question section of an exam in two frameless windows, a status strip and a
 * 750x450 controller, over one config object shared with the rest of the exam. Canvas events come
 * in through eventFilter, are mapped to design points and end in click_controller or click_strip,
 * which change the question, open folders or hand the exam in. A single-shot timer drives tick,
 * which redraws and, at the deadline, hands in without asking. The in-progress and finished flags
 * in the config, together with m_closed, decide whether clicks still act. The constructor must
 * finish the folders and the chrome before the timer starts, and every way out sets m_closed
 * before the windows go.
 */
#include "mock_exam/python/ui/operation_page.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "base/paths.h"
#include "mock_exam/candidate_files.h"
#include "mock_exam/controller_surface.h"
#include "mock_exam/exam_start.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/python/catalogue_items.h"
#include "mock_exam/python/operation.h"
#include "mock_exam/python/paper.h"
#include "mock_exam/python/submission.h"
#include "mock_exam/python/ui/help.h"
#include "mock_exam/python/window_layout.h"
#include "mock_exam/record_access.h"
#include "mock_exam/reference_theme.h"
#include "mock_exam/ui/exam_paint.h"
#include "mock_exam/ui/exam_window_style.h"
#include "platform/desktop.h"
#include "platform/process.h"
#include "subjects/python/operation_scorer.h"
#include "ui_kit/reference_exam_tokens.h"
#include "ui_kit/reference_layout.h"
#include "ui_kit/ui/canvas.h"
#include "ui_kit/ui/motion_animations.h"
#include "ui_kit/ui/question_colors.h"
#include "ui_kit/ui/typography_fonts.h"

namespace zedo::mock_exam {

namespace fs = std::filesystem;

namespace {

// The timer is single shot, so tick picks the next gap itself: half a second in normal running,
// thirty seconds after a hand-in at the deadline that did not go through.
constexpr int TICK_MS = 500;
constexpr int RETRY_MS = 30000;
// Used three ways: the strip's pixel height, its offset above a work area that lies below a
// reserved bar, and the header height when the layout gives none.
constexpr int STRIP_HEIGHT = 40;
// Question numbers on one footer page; click_controller uses it to find the first index of the
// page shown.
constexpr int PAGE_SIZE = 14;

// An absent root and an empty one both come back as no path, so an empty text is not passed on as
// a folder.
std::optional<fs::path> config_path(const Value& config, const char* key)
{
    const std::string text = mock_exam::member_text(config, key);
    return text.empty() ? std::nullopt : std::optional<fs::path>(base::utf8_path(text));
}

// Strict on type: a missing member or one that is not a boolean counts as false, so a number or
// text in the config does not switch anything on.
bool flag(const Value& config, const char* key)
{
    const Value* value = config.get(key);
    return value && value->is_bool() && value->as_bool();
}

// Built afresh for each use, so the roots are those in the config at that moment.
CandidateFileService file_service(const Value& config)
{
    CandidateFileOptions options;
    options.base_root = config_path(config, "_mock_exam_candidate_root");
    options.project_root = config_path(config, "_subject_content_root");
    return CandidateFileService(options);
}

} // namespace

// The config and the repository are kept by reference and must outlive the page. An exception
// leaves no window behind, and the clock starts only when everything else is in place.
PythonOperationExamPage::PythonOperationExamPage(const Value& user, Value& config, const ExamRepository& repository,
                                                 const Value& attempt, std::optional<std::int64_t> start_index,
                                                 Callbacks callbacks, std::function<double()> now,
                                                 bool work_area_has_top_bar)
    : m_config(config), m_repository(repository), m_user(user), m_attempt(attempt),
      m_callbacks(std::move(callbacks)), m_now(std::move(now)),
      m_colours(python_operation_colours(exam_theme_for_config(config)))
{
    m_items = python_operation_section_items(config, attempt);
    // This one test selects between the two sets of surfaces for the life of the page: sizing,
    // header, pointer handling and strip zones all branch on it.
    m_python_paper = mock_exam::member_text(python_operation_section_paper(config, attempt), "subject_code") == "66";
    // A missing saved index reads as NaN and becomes 0. An explicit start index wins over it, and
    // the result is clamped: with six items a wanted index of 9 opens index 5.
    const double saved = member_number(attempt.get("operation_index"));
    const std::int64_t wanted = start_index.value_or(std::isnan(saved) ? 0 : static_cast<std::int64_t>(saved));
    m_index = std::clamp<std::int64_t>(wanted, 0, static_cast<std::int64_t>(m_items.items().size()) - 1);

    const WorkArea area = desktop_work_area(nullptr);
    const ui_kit::LayoutContract layout = ui_kit::mock_exam_layout("operation");
    m_strip = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_strip->setWindowTitle("二级Python考试状态栏");
    // With a top bar reserved, the work area starts below it. A work area top of 40 then puts the
    // strip at 0, while without a bar the strip sits at the work area's own top.
    m_strip->setGeometry(area.left, area.top - (work_area_has_top_bar ? STRIP_HEIGHT : 0),
                         std::max(1, area.right - area.left), STRIP_HEIGHT);
    m_strip_canvas = new ui_kit::Canvas(m_strip);
    m_strip_canvas->setGeometry(0, 0, m_strip->width(), m_strip->height());
    // The canvas fills the strip wherever the header puts it.
    auto* strip_layout = new QVBoxLayout(m_strip);
    strip_layout->setContentsMargins(0, 0, 0, 0);
    strip_layout->addWidget(m_strip_canvas);
    // The page is not a widget, so strip clicks reach it through this filter.
    m_strip_canvas->installEventFilter(this);

    m_window = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_window->setWindowTitle("ZEDO考试系统");
    // Only the position is taken from this rectangle. The size starts at the design size of
    // 750x450, and the chrome may change it when it resumes.
    const ScreenRect rect = centered_controller_geometry(layout, area, true);
    m_window->setGeometry(rect.x, rect.y, 750, 450);
    m_canvas = new ui_kit::Canvas(m_window);
    m_canvas->setGeometry(0, 0, 750, 450);
    m_canvas->set_background(exam_colour("white"));
    m_canvas->setMouseTracking(true);
    m_canvas->installEventFilter(this);
    m_scroll = new QScrollArea(m_window);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(false);
    m_scroll->setStyleSheet(QStringLiteral("QScrollBar:vertical { width: 15px; }"));
    m_content = new ui_kit::Canvas;
    m_content->set_background(role_colour("card_background"));
    // The scroll area takes ownership of the content canvas, so deleting the controller window
    // also deletes the canvas.
    m_scroll->setWidget(m_content);
    m_window->installEventFilter(this);
    load_pictures();

    // A colour change alters neither the index nor the view size, so the redraw has to be forced.
    // The guard turns null when the canvas dies with its window, which keeps a late notification
    // from reaching a page that is gone.
    ui_kit::register_question_colors(m_content, [guard = QPointer<QWidget>(m_content), this] {
        if (guard)
            redraw(true);
    });
    // Single shot, so a message box or a slow hand-in inside tick cannot be interrupted by another
    // timed tick. The clock goes on only where tick starts it again.
    m_tick.setSingleShot(true);
    connect(&m_tick, &QTimer::timeout, this, &PythonOperationExamPage::tick);

    // Any failure from here on takes both windows (and the side bar) down again and reaches the caller.
    try {
        // The folders are laid out once per attempt; the binder normally did it already.
        if (!flag(m_config, "_mock_exam_files_prepared")) {
            // The flag is set after the copy succeeds, so a failed preparation is not recorded as
            // done. set_index reads the same flag to decide whether a question needs its own
            // preparation.
            file_service(m_config).prepare_exam(admission(), mock_exam::member_text(attempt, "id"), m_items);
            m_config.as_map().set("_mock_exam_files_prepared", true);
        }
        m_chrome = std::make_unique<PythonControllerChrome>(
            m_window, m_config, [window = m_window] { return desktop_work_area(window); }, [this] { redraw(); });
        // The exam room's picture maps the pointer through its docked layout; a stretched catalogue shell
        // drives the chrome's tooltip and drag from this page's own pointer handling.
        if (m_python_paper)
            m_chrome->track_pointer(m_canvas);
        // Position, pin and docking carry over from the previous exam window.
        if (m_python_paper)
            m_window->setWindowOpacity(0);
        m_chrome->resume(false);
        // The controller is at opacity 0 here, so it can be on screen while its picture is drawn
        // and the header is attached, and stays unseen until the fade at the end of the
        // constructor.
        if (m_python_paper) {
            m_strip->show();
            m_window->show();
        }
        // The picture follows the window's own size (set by the chrome), which is known before it is first exposed.
        redraw(true);
        if (m_python_paper)
            attach_header(ui_kit::layout_int(layout, "top_bar_height"));
    } catch (...) {
        // A constructor that throws does not get its destructor body run, and the windows have no
        // parent to delete them. The header and the chrome go first because both work on these
        // windows.
        m_header.reset();
        if (m_chrome)
            m_chrome->sidebar().release();
        m_chrome.reset();
        delete m_window.data();
        delete m_strip.data();
        throw;
    }
    // A catalogue paper's windows appear here for the first time; for a Python paper they are
    // already shown and these calls change nothing.
    m_strip->show();
    m_window->show();
    force_square_corners(m_window);
    force_square_corners(m_strip);
    ui_kit::animate_window_opacity(m_window, 0, 1, "page", "enter");
    m_strip->raise();
    m_window->raise();
    m_window->activateWindow();
    m_tick.start(TICK_MS);
}

// The pointers are QPointers, so a window that deleteLater has already destroyed reads as null and
// is not deleted twice. The help window goes before the controller it was opened over.
PythonOperationExamPage::~PythonOperationExamPage()
{
    m_tick.stop();
    delete m_help.data();
    delete m_window.data();
    delete m_strip.data();
}

// The host gets functions instead of plain pointers, so the header sees the current state on each
// call, including a null window after the section has closed.
void PythonOperationExamPage::attach_header(int height)
{
    PythonHeaderHost host;
    host.config = &m_config;
    host.top_window = [this] { return m_strip.data(); };
    host.top_canvas = [this] { return static_cast<QWidget*>(m_strip_canvas); };
    host.window = [this] { return m_window.data(); };
    host.closed = [this] { return m_closed; };
    host.chrome = [this] { return m_chrome.get(); };
    host.height = height > 0 ? height : STRIP_HEIGHT;
    const auto reserve = [this](int reserved) {
        if (m_callbacks.set_header_height && m_strip)
            m_callbacks.set_header_height(reserved, m_strip);
    };
    PythonExamTopBar& header = attach_python_header(m_header, host, reserve);
    // The strip comes up as the other exam windows of the attempt left it: collapsed or at full height.
    reserve(header.collapsed() ? 2 : header.height());
    header.place();
}

// The deadline is compared with this clock, so a clock passed to the constructor must count in the
// same seconds as the deadline in the config.
double PythonOperationExamPage::now() const
{
    return m_now ? m_now() : wall_clock_seconds();
}

// Falls back to the default number, so the candidate folder is not looked up under an empty name.
std::string PythonOperationExamPage::admission() const
{
    std::string key = mock_exam::member_text(m_config, "_mock_exam_admission_no");
    return key.empty() ? DEFAULT_ADMISSION_NO : key;
}

// The deadline itself already blocks: at a deadline of 1000 a click at 1000.0 is refused even if
// tick has not yet run. Without a deadline there is no time limit.
bool PythonOperationExamPage::input_blocked() const
{
    const double deadline = member_number(m_config.get("_mock_exam_deadline_at"));
    return m_closed || flag(m_config, "_mock_exam_submission_in_progress") ||
           flag(m_config, "_mock_exam_submission_finished") || (!std::isnan(deadline) && now() >= deadline);
}

fs::path PythonOperationExamPage::question_folder() const
{
    return file_service(m_config).question_folder(admission(), m_items.items().at(static_cast<std::size_t>(m_index)));
}

// The strip and the controller are painted on each call, twice a second from tick. The question is
// laid out again only when something it depends on changed, which keeps the tick cheap.
void PythonOperationExamPage::redraw(bool force)
{
    if (m_closed || !m_canvas || !m_window)
        return;
    draw_strip();
    draw_controller();
    if (!m_python_paper) {
        // A catalogue paper's body follows the stretched shell; its question is laid out again for another
        // question, when forced, and when the body changed size (a docked window would clip the old lines).
        place_content();
        if (force || m_drawn_index != m_index || m_scroll->size() != m_drawn_size)
            draw_content();
        return;
    }
    // The room left for the question beside the frame and between header and footer: a 750x450
    // window gives 746x310. The lower bound of 1 keeps a tiny docked window from giving a negative
    // size.
    const QSize view(std::max(1, m_window->width() - 4), std::max(1, m_window->height() - 140));
    if (force || m_drawn_index != m_index || view != m_drawn_size)
        draw_content();
}

// Clamping lets the previous and next buttons pass an index outside the list: previous on the
// first question stays at 0, and next on the last stays there.
void PythonOperationExamPage::set_index(std::int64_t index)
{
    m_index = std::clamp<std::int64_t>(index, 0, static_cast<std::int64_t>(m_items.items().size()) - 1);
    m_repository.save_stage(mock_exam::member_text(m_attempt, "id"), "operation", m_index);
    if (!flag(m_config, "_mock_exam_files_prepared")) {
        try {
            file_service(m_config).prepare_question(admission(), m_items.items().at(static_cast<std::size_t>(m_index)));
        } catch (const std::exception&) {
            // A question whose materials cannot be copied still shows; its folder is checked at the hand-in.
        }
    }
    m_drawn_index = -1; // a new question starts at its top
    redraw(true);
}

// Turns window pixels into design points before the click is interpreted.
void PythonOperationExamPage::release_on_controller(double x, double y)
{
    if (!m_python_paper) {
        clear_pointer();
        // The catalogue shell is simply stretched, so each axis scales on its own: in a window
        // 1500 wide a release at x 300 becomes 150.
        click_controller(x * 750 / std::max(1, m_window->width()), y * 450 / std::max(1, m_window->height()));
        return;
    }
    // The Python picture depends on the docked edge as well as the size. A point that maps to
    // nothing live is dropped.
    const ReferencePoint point =
        operation_point(x, y, m_window->width(), m_window->height(), m_chrome ? m_chrome->dock_edge() : "");
    if (point.live())
        click_controller(point.x, point.y);
}

void PythonOperationExamPage::click_controller(double x, double y)
{
    if (input_blocked())
        return;
    // The chrome gets the first say; a click it takes must not also change the question.
    if (m_chrome->handle_click(x, y))
        return;
    const auto count = m_items.items().size();
    // Integer division gives the first index of the footer page: index 17 becomes 17 / 14 * 14 =
    // 14, so the numbers are read as the page that starts at 14.
    const PythonOperationClick click = python_operation_click(x, y, count, m_index / PAGE_SIZE * PAGE_SIZE);
    if (click.action == "choice")
        return_to_choice();
    else if (click.action == "section")
        set_index(python_section_start(m_items, click.section));
    else if (click.action == "question")
        set_index(click.index);
    else if (click.action == "previous")
        set_index(m_index - 1);
    else if (click.action == "next")
        set_index(m_index + 1);
    else if (click.action == "toolbox")
        show_toolbox();
    else if (click.action == "folder")
        open_candidate_folder();
    else if (click.action == "originals")
        open_originals();
}

// The menu runs its own event loop until it is closed, so the exam can end while it is open;
// launch_idle therefore checks for blocked input again.
void PythonOperationExamPage::show_toolbox()
{
    QMenu menu(m_window);
    menu.setTearOffEnabled(false);
    menu.setFont(ui_kit::to_qfont({ui_kit::REFERENCE_RANDOM_FONT, 9, "normal"}));
    menu.addAction(QStringLiteral("Python IDLE 3.5"), [this] { launch_idle(); });
    menu.exec(m_window->pos() + QPoint(196, 88));
}

// Which zones exist depends on the kind of paper. A point in none of them does nothing.
void PythonOperationExamPage::click_strip(double x, double y)
{
    if (input_blocked())
        return;
    if (!m_python_paper) {
        // A catalogue paper's strip has the help zone and the hand-in zone only.
        if (x > 1680 && x <= 1715)
            open_help();
        else if (is_submit_top_point(x, y))
            confirm_submit();
        return;
    }
    // An empty slot equals none of the numbers below, so such a click falls through to the hand-in
    // test.
    const std::optional<int> slot = python_header_action(x);
    if (slot == 0 || slot == 1) {
        if (m_header)
            m_header->handle_click(x); // collapse the strip, or show the question window
    } else if (slot == 2 && m_callbacks.open_progress) {
        m_callbacks.open_progress();
    } else if (slot == 3) {
        open_help();
    } else if (is_submit_top_point(x, y)) {
        confirm_submit();
    }
}

void PythonOperationExamPage::open_help()
{
    if (m_callbacks.open_help) {
        m_callbacks.open_help(m_window);
        return;
    }
    // The pointer clears itself when the help window is destroyed, so a second click raises an
    // open window and otherwise makes a new one.
    if (m_help) {
        m_help->raise();
        m_help->activateWindow();
        return;
    }
    try {
        // The closed test holds a guarded pointer to the page, so it also answers true once the
        // page no longer exists.
        auto* help = new PythonExamHelpWindow(
            m_window, config_path(m_config, "_subject_content_root"),
            [guard = QPointer<PythonOperationExamPage>(this)] { return !guard || guard->closed(); }, &m_config);
        m_help = help;
        help->show();
    } catch (const std::exception& failure) {
        error(failure.what());
    }
}

void PythonOperationExamPage::confirm_submit()
{
    if (m_closed)
        return;
    if (m_callbacks.submit) {
        m_callbacks.submit(false);
        return;
    }
    m_window->raise();
    const std::string question = "确认交卷吗？交卷后将不能继续作答。";
    const bool yes = m_callbacks.confirm ? m_callbacks.confirm(question)
                                         : QMessageBox::question(m_window, QStringLiteral("模拟考试"),
                                                                 QString::fromStdString(question)) == QMessageBox::Yes;
    // The clock keeps running while the question box is open. If the deadline closed the section
    // meanwhile, a late yes must not overwrite the automatic hand-in's status.
    if (!yes || m_closed)
        return;
    try {
        m_repository.mark_status(mock_exam::member_text(m_attempt, "id"), "submitted");
    } catch (const std::exception& failure) {
        // The section stays open after a failed write, so the candidate can try again.
        error(std::string("交卷失败，请重试：\n") + failure.what());
        return;
    }
    shutdown(false);
}

// Needs both the question's folder and a student interpreter. IDLE is started detached in that
// folder, so the exam window does not wait for it.
void PythonOperationExamPage::launch_idle()
{
    if (input_blocked())
        return;
    try {
        const fs::path folder = question_folder();
        subjects::PythonOperationScorer scorer(config_path(m_config, "_subject_content_root"));
        const auto interpreter = scorer._student_python_command();
        if (!interpreter) {
            error("未找到可用的 Python 3.5，请先安装考试环境。");
            return;
        }
        const std::vector<std::string> command = python_idle_command(*interpreter, folder);
        if (m_callbacks.start) {
            m_callbacks.start(command, folder);
        } else {
            platform::ProcessOptions options;
            options.arguments = command;
            options.working_folder = folder;
            platform::start_detached(options);
        }
    } catch (const std::exception& failure) {
        error(std::string("无法启动 Python IDLE：\n") + failure.what());
    }
}

void PythonOperationExamPage::open_candidate_folder()
{
    fs::path folder;
    // Two separate steps, because the second failure text names the folder, which is not known if
    // the first step fails.
    try {
        folder = file_service(m_config).candidate_folder(admission());
    } catch (const std::exception& failure) {
        error(std::string("无法打开考生文件夹：\n") + failure.what());
        return;
    }
    try {
        if (m_callbacks.open_folder)
            m_callbacks.open_folder(folder);
        else
            platform::shell_open(folder);
    } catch (const std::exception& failure) {
        error(candidate_folder_failure_text(failure.what(), folder));
    }
}

void PythonOperationExamPage::open_originals()
{
    try {
        // Unlike file_service, this also passes on the folder opener, so a caller's replacement is
        // used for the originals too.
        CandidateFileOptions options;
        options.base_root = config_path(m_config, "_mock_exam_candidate_root");
        options.project_root = config_path(m_config, "_subject_content_root");
        options.startfile = m_callbacks.open_folder;
        CandidateFileService(options).open_exam_original_materials(admission(), mock_exam::member_text(m_attempt, "id"),
                                                                   m_items);
    } catch (const std::exception& failure) {
        error(std::string("无法查看原始素材：\n") + failure.what());
    }
}

void PythonOperationExamPage::error(const std::string& text)
{
    if (m_callbacks.show_error)
        m_callbacks.show_error(text);
    else
        QMessageBox::warning(m_window, QStringLiteral("模拟考试"), QString::fromStdString(text));
}

// Each path either starts the timer again or ends the clock on purpose. A tick that finds a
// hand-in running or finished returns without a restart.
void PythonOperationExamPage::tick()
{
    if (m_closed || flag(m_config, "_mock_exam_submission_in_progress") ||
        flag(m_config, "_mock_exam_submission_finished"))
        return;
    const double deadline = member_number(m_config.get("_mock_exam_deadline_at"));
    if (!std::isnan(deadline) && now() >= deadline) {
        if (!m_callbacks.submit) {
            // Without the exam's hand-in the section ends the attempt itself.
            try {
                m_repository.mark_status(mock_exam::member_text(m_attempt, "id"), "auto_submitted");
            } catch (const std::exception& failure) {
                error(std::string("交卷失败，请重试：\n") + failure.what());
                // The attempt is still open in the store, so the whole deadline branch runs again
                // in thirty seconds.
                m_tick.start(RETRY_MS);
                return;
            }
            const std::string notice = "考试时间已结束，系统已自动交卷。";
            if (m_callbacks.show_notice)
                m_callbacks.show_notice(notice);
            else
                QMessageBox::information(m_window, QStringLiteral("模拟考试"), QString::fromStdString(notice));
            close_to_home();
            return;
        }
        // The three states named below mean the hand-in has taken over and the clock may stop.
        // After any other state, with the section still open, the hand-in is tried again.
        const std::string state = m_callbacks.submit(true);
        if (state != "finish" && state != "score_result" && state != "scoring" && !m_closed)
            m_tick.start(RETRY_MS);
        return;
    }
    if (m_callbacks.check_time_notice)
        m_callbacks.check_time_notice(m_window);
    redraw();
    // Tested again because the notice callback may have closed the section during this tick.
    if (!m_closed)
        m_tick.start(TICK_MS);
}

// The choice page must accept first: a refusal or an exception leaves this section open and its
// clock running. on_closed is not called, since the exam goes on.
void PythonOperationExamPage::return_to_choice()
{
    if (m_closed || !m_callbacks.on_choice_requested)
        return;
    bool taken = false;
    try {
        taken = m_callbacks.on_choice_requested();
    } catch (const std::exception& failure) {
        error(std::string("返回选择题界面失败：\n") + failure.what());
        return;
    }
    if (!taken)
        return;
    // Set before the teardown, so a late click, tick or redraw finds the section closed.
    m_closed = true;
    m_tick.stop();
    m_repository.save_stage(mock_exam::member_text(m_attempt, "id"), "operation", m_index);
    m_chrome->suspend();
    if (m_window)
        m_window->deleteLater();
    if (m_strip)
        m_strip->deleteLater();
}

void PythonOperationExamPage::close_to_home()
{
    if (flag(m_config, "_mock_exam_submission_in_progress"))
        return;
    shutdown(true);
}

// Runs once; later calls return at the closed test. A given callback takes the place of on_closed,
// so the caller hears through one of the two and not both.
void PythonOperationExamPage::shutdown(bool save_stage, const std::function<void()>& callback)
{
    if (m_closed)
        return;
    m_closed = true;
    m_tick.stop();
    m_chrome->suspend();
    if (save_stage)
        m_repository.save_stage(mock_exam::member_text(m_attempt, "id"), "operation", m_index);
    // Called while both windows still exist, since their deletion is scheduled after it.
    if (callback)
        callback();
    if (m_window)
        m_window->deleteLater();
    if (m_strip)
        m_strip->deleteLater();
    if (!callback && m_callbacks.on_closed)
        m_callbacks.on_closed();
}

// Leaves m_closed unset and deletes neither window, so shutdown can still do the real closing
// afterwards.
void PythonOperationExamPage::hide_layers()
{
    m_tick.stop();
    if (m_header)
        m_header->dispose();
    if (m_chrome) {
        m_chrome->hide_pin_hint();
        m_chrome->sidebar().release();
    }
    if (m_window)
        m_window->hide();
    if (m_strip)
        m_strip->hide();
}

// A catalogue event is tracked first and then handled as a click, so a release ends the drag
// before the click is interpreted. Releases on the controller are consumed here; other events go
// on to the shared routing.
bool PythonOperationExamPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_canvas && !m_python_paper && m_window)
        track_catalogue_pointer(event);
    if (watched == m_canvas && m_python_paper && event->type() == QEvent::MouseMove && m_window) {
        // Only the hand cursor shows where a click acts; the picture keeps its look.
        const QPointF at = static_cast<QMouseEvent*>(event)->position();
        const ReferencePoint point = operation_point(at.x(), at.y(), m_window->width(), m_window->height(),
                                                     m_chrome ? m_chrome->dock_edge() : "");
        m_canvas->setCursor(point.live() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    if (watched == m_canvas && event->type() == QEvent::MouseButtonRelease && m_window) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            release_on_controller(mouse->position().x(), mouse->position().y());
        return true;
    }
    // Deferred to the next turn of the event loop, so the redraw sees the finished size. With the
    // page as context, the call is dropped if the page is destroyed first.
    if (watched == m_window && event->type() == QEvent::Resize && !m_closed)
        QTimer::singleShot(0, this, [this] { redraw(); });
    // Strip clicks and the controller's close request are routed here; closing the window goes
    // home and is refused while a hand-in runs.
    const ExamEventRoutes routes{nullptr, m_strip_canvas, m_window, {},
                                 [this](double x, double y) { click_strip(x, y); },
                                 [this] { close_to_home(); }};
    return route_exam_event(watched, event, routes) || QObject::eventFilter(watched, event);
}

// Feeds the chrome's drag and pin hint and the outline of the control under the pointer. It
// consumes nothing, so the filter goes on with the same event.
void PythonOperationExamPage::track_catalogue_pointer(QEvent* event)
{
    if (!m_chrome)
        return;
    if (event->type() == QEvent::Leave) {
        m_chrome->hide_pin_hint();
        clear_pointer();
        return;
    }
    // The cast below is valid only for mouse events, so everything else has to leave here.
    if (event->type() != QEvent::MouseMove && event->type() != QEvent::MouseButtonPress &&
        event->type() != QEvent::MouseButtonRelease)
        return;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPointF at = mouse->position();
    const QPoint global = mouse->globalPosition().toPoint();
    // Outlines and the pin use design points, while dragging uses real window and screen pixels,
    // so both forms are kept.
    const double x = at.x() * 750 / std::max(1, m_window->width());
    const double y = at.y() * 450 / std::max(1, m_window->height());
    if (event->type() == QEvent::MouseButtonRelease) {
        if (m_dragging)
            m_chrome->end_drag();
        m_dragging = false;
    } else if (event->type() == QEvent::MouseButtonPress) {
        if (mouse->button() != Qt::LeftButton)
            return;
        // The chrome decides whether the press starts a drag; the control under it is shown
        // pressed either way.
        m_dragging = m_chrome->begin_drag(at.toPoint(), global);
        point_controller(x, y, true);
    } else if (m_dragging && mouse->buttons().testFlag(Qt::LeftButton)) {
        // During a drag the window follows the pointer, so hover hints and outlines are left
        // alone.
        m_chrome->drag(global);
    } else {
        m_chrome->hover_pin(x, y, global);
        point_controller(x, y, false);
    }
}

} // namespace zedo::mock_exam
