/*
 * Runs one Python mock exam from the controller through its sections to the hand-in and the result
 * window. The control page calls back through hooks filled in the constructor, and the operation
 * page through callbacks made when it opens; both lead to the same submit, help, progress and
 * reminder methods. A hand-in goes through a coordinator, whose state changes set the page mode,
 * stop or restart the timers and finally hide the exam windows. The sections share one
 * configuration map, which holds the deadline, attempt id, hand-in flags and window state.
 */
#include "mock_exam/python/ui/exam.h"

#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <cstdio>

#include "mock_exam/mock_exam_config.h"
#include "mock_exam/python/finalizer.h"
#include "mock_exam/python/operation.h"
#include "mock_exam/python/ui/hand_in_windows.h"
#include "mock_exam/python/ui/help.h"
#include "mock_exam/python/ui/result.h"
#include "mock_exam/record_access.h"
#include "mock_exam/reference_theme.h"
#include "mock_exam/ui/choice_page.h"
#include "mock_exam/ui/exam_window_style.h"
#include "ui_kit/ui/canvas.h"

namespace zedo::mock_exam {

namespace fs = std::filesystem;
using base::Value;

namespace {

// The wait in milliseconds, half a minute, before the front section's timer fires again after a
// failed hand-in.
constexpr int RETRY_MS = 30000;

// Covers a hand-in that has just finished and one whose score is already there; request_submit
// treats both as the end of the exam.
bool finished_state(const std::string& state)
{
    return state == "finish" || state == "score_result";
}

// In these states no scoring is under way, so request_submit replaces the coordinator with a new
// one. In any other state, such as "scoring", the existing coordinator receives the request.
bool rests(const std::string& state)
{
    return state == "idle" || state == "error" || state == "missing_files" || state == "final_confirm";
}

} // namespace

PythonMockExam::PythonMockExam(QWidget* home, const Value& user, const Value& subject, Value config,
                               std::shared_ptr<const ExamRepository> repository, PythonExamOptions options)
    : QObject(home), m_home(home), m_user(user), m_config(std::move(config)), m_repository(std::move(repository)),
      m_options(std::move(options))
{
    if (!m_config.is_map())
        m_config = Value::map();
    // Created before any window exists, so the chromes of the controller and the operation section
    // find the same map and a docking carries over.
    if (!m_config.get("_mock_exam_python_chrome_state"))
        m_config.as_map().set("_mock_exam_python_chrome_state", Value::map());
    MockExamControlPage::Hooks hooks;
    hooks.open_operation = [this](MockExamControlPage&, std::int64_t index) { return open_operation(index); };
    hooks.submit = [this](MockExamControlPage&, bool automatic) { return request_submit(automatic); };
    hooks.confirm = m_options.confirm;
    // A confirm function from the options takes precedence; the dialog is only built when none was
    // given.
    if (!hooks.confirm)
        hooks.confirm = [this](const std::string&) {
            // Asked again every 200 ms: the controller closed, left its control mode or the deadline passed.
            return open_choice_confirm(m_control->controller_window(), [this] {
                // A missing deadline reads as not-a-number and counts as no limit, so the dialog
                // then closes only for the controller's own reasons.
                const double deadline = member_number(m_config.get("_mock_exam_deadline_at"));
                return m_control->closed() || m_control->mode() != "control" ||
                       (!std::isnan(deadline) && now() >= deadline);
            });
        };
    hooks.controller_shown = [this](MockExamControlPage& page) {
        attach_header(page);
        // A hand-in that its program left unfinished is finished as soon as the exam is back.
        if (member_flag(m_config, "_mock_exam_finish_hand_in")) {
            // Erased before the hand-in is asked for, so showing the controller again does not
            // start it twice. The zero timer lets this hook return first, and the request is
            // dropped if the exam is deleted before it runs.
            m_config.as_map().erase(Value("_mock_exam_finish_hand_in"));
            QTimer::singleShot(0, this, [this] { request_submit(true); });
        }
    };
    hooks.open_choice_help = [this](ChoiceExamPage& page) { open_help(&page); };
    // The reminder opens over the window in front: the controller or the choice section. An open answer card
    // of the choice section follows the program folders at most once a second.
    hooks.before_tick = [this](MockExamControlPage&) {
        // Runs on each tick before the page's own work, with the reminder's parent chosen anew,
        // because the section in front may have changed since the last tick.
        check_time_notice(front_window());
        PythonChoiceProgressDialog* card = choice_card();
        if (card && !card->closed() && now() - card->refreshed_at() >= 1.0) {
            try {
                card->refresh(card->confirming(), false);
            } catch (const std::exception&) {
                card->cancel(); // the folders cannot be checked any more
            }
        }
    };
    // The card checks the program folders; an admission number that is no safe folder name keeps it closed
    // with the error, and the choice section goes on.
    hooks.open_answer_card = [](ChoiceExamPage& page, bool confirming) -> QWidget* {
        // The exception must end here: a null card tells the choice page that nothing was opened,
        // and the exam continues.
        try {
            auto* card = new PythonChoiceProgressDialog(page, confirming);
            card->show();
            return card;
        } catch (const std::exception& error) {
            QMessageBox::warning(&page, QStringLiteral("模拟考试"), QString::fromStdString(error.what()));
            return nullptr;
        }
    };
    hooks.strip_click = [this](MockExamControlPage& page, double x) {
        // Slots 0 and 1 belong to the header itself, 2 opens the progress card and 3 the help. Any
        // other position is tested against the submit button, with a fixed height of 20 because
        // the click brings only x. False means the click hit nothing.
        const std::optional<int> slot = python_header_action(x);
        if ((slot == 0 || slot == 1) && m_header)
            m_header->handle_click(x);
        else if (slot == 2)
            open_progress();
        else if (slot == 3)
            open_help(page.controller_window());
        else if (is_submit_top_point(x, 20))
            request_submit(false);
        else
            return false;
        return true;
    };
    hooks.controller_click = [this](MockExamControlPage&, double x, double y) {
        // Raises when the controller has no Python chrome yet, so clicks are expected only after
        // the page has been shown.
        return control_chrome().handle_click(x, y);
    };
    // The controller stays on top; position, pin and docking carry over from the exam's other windows.
    hooks.chrome = [](MockExamControlPage& page) -> std::unique_ptr<ControllerChrome> {
        // The guarded pointer lets the work-area callback outlive the window. The page is captured
        // by reference and must therefore live as long as the chrome made here.
        const QPointer<QWidget> window = page.controller_window();
        return std::make_unique<PythonControllerChrome>(
            window, page.config(), [window] { return desktop_work_area(window); }, [&page] { page.draw_controller(); });
    };
    Value code_subject = subject.is_map() ? subject : Value::map();
    // The code is set to "66" whatever the caller passed, also when the subject was no map, so the
    // control page always runs as this subject.
    code_subject.as_map().set("code", "66");
    // The hooks are moved into the page, so all of them must be set before this call. They use
    // m_control only when they run, by which time it is assigned.
    m_control = std::make_unique<MockExamControlPage>(home, m_user, code_subject, m_config, *m_repository,
                                                      std::move(hooks), m_options.now);
    for (PythonProgressHost* host : {&m_control_host, &m_operation_host}) {
        // The hosts point at this exam's own configuration and read m_control and m_operation at
        // call time, so replacing the operation page needs no new host setup.
        host->config = &m_config;
        host->repository = m_repository;
        host->now = m_options.now;
    }
    m_control_host.window = [this] { return m_control->controller_window(); };
    m_control_host.closed = [this] { return m_control->closed(); };
    m_control_host.mode = [this] { return m_control->mode(); };
    m_operation_host.window = [this] { return m_operation ? m_operation->window() : nullptr; };
    // No operation page counts as closed, which gives a card for that section a clear answer after
    // the page was deleted.
    m_operation_host.closed = [this] { return !m_operation || m_operation->closed(); };
}

PythonMockExam::~PythonMockExam()
{
    // A running hand-in finishes storing its result before the windows go.
    m_coordinator.reset();
    // Retired coordinators go before the views they refer to; m_view and m_retired_views are
    // members and are destroyed only after this body.
    m_retired.clear();
    // The read-only cards watch their host, which goes with this exam.
    for (PythonProgressHost* host : {&m_control_host, &m_operation_host})
        delete host->progress.data();
    // Deleted by hand although the page is a child of the exam: Qt would remove children only
    // after the members, and the page was given the repository and callbacks into this object. The
    // result window's callback also uses m_control.
    delete m_operation.data();
    delete m_result.data();
}

PythonScoreResultWindow* PythonMockExam::result_window() const
{
    return qobject_cast<PythonScoreResultWindow*>(m_result.data());
}

QDialog* PythonMockExam::time_notice() const
{
    return m_notice.data();
}

double PythonMockExam::now() const
{
    // The clock from the options replaces the system time in every deadline and refresh check
    // here, which lets a caller run the exam on its own time.
    return m_options.now ? m_options.now() : wall_clock_seconds();
}

void PythonMockExam::after(int ms, std::function<void()> job)
{
    // The exam is the timer's context object, so a job still waiting when the exam is deleted
    // never runs.
    QTimer::singleShot(ms, this, std::move(job));
}

void PythonMockExam::report_callback_error(const std::string& message)
{
    std::fprintf(stderr, "python mock exam: %s\n", message.c_str());
}

bool PythonMockExam::finished() const
{
    // True from the start of scoring on, not only once a result exists; a failed hand-in clears
    // both flags and makes it false again.
    return m_control->closed() || member_flag(m_config, "_mock_exam_submission_in_progress") ||
           member_flag(m_config, "_mock_exam_submission_finished");
}

bool PythonMockExam::open_operation(std::int64_t index)
{
    // An operation section can only be opened from the controller; in any other mode the request
    // is refused without a message.
    if (m_control->closed() || m_control->mode() != "control")
        return false;
    const double deadline = member_number(m_config.get("_mock_exam_deadline_at"));
    if (!std::isnan(deadline) && now() >= deadline) {
        // Opening a section after the deadline becomes an automatic hand-in, and false tells the
        // page that no section was opened.
        request_submit(true);
        return false;
    }
    const std::optional<Value> attempt =
        m_repository->load_attempt(mock_exam::member_text(m_config, "_mock_exam_attempt_id"));
    // Raised before the controller's state is suspended or the old page deleted, so a missing
    // attempt leaves the running windows as they are.
    if (!attempt)
        throw base::ValueError("本次考试题目尚未准备完成。");
    // Starts from the callbacks in the options and then overwrites those the exam must handle
    // itself, so an option set for one of these has no effect.
    PythonOperationExamPage::Callbacks callbacks = m_options.operation;
    callbacks.submit = [this](bool automatic) { return request_submit(automatic); };
    callbacks.check_time_notice = [this](QWidget* parent) { check_time_notice(parent); };
    // The operation chrome is suspended first, which writes position, pin and docking into the
    // shared map and frees the side bar. Only then can the controller's chrome resume from it. The
    // page is dropped with deleteLater because it is the one running this callback.
    callbacks.on_choice_requested = [this] {
        if (m_operation)
            m_operation->chrome().suspend();
        const bool taken = m_control->operation_return_choice();
        if (taken) {
            // Resumes without a redraw, since only the window state has to be taken back here.
            control_chrome().resume(false);
            if (m_operation)
                m_operation->deleteLater();
        }
        return taken;
    };
    callbacks.on_closed = [this] { m_control->close_to_home(); };
    callbacks.open_progress = [this] { open_progress(true); };
    callbacks.open_help = [this](QWidget* parent) { open_help(parent); };
    // The section's strip holds the top reservation while it is in front (2 pixels while collapsed).
    callbacks.set_header_height = [this](int height, QWidget* strip) { m_control->set_strip_height(height, strip); };
    // The controller's position, pin and docking go over to the operation section.
    control_chrome().suspend();
    // The pointer is guarded, so this is harmless when the earlier page is already gone. Deleting
    // it before the new one is made keeps two operation sections from existing together.
    delete m_operation.data();
    m_operation = new PythonOperationExamPage(m_user, m_config, *m_repository, *attempt, index, std::move(callbacks),
                                              m_options.now);
    m_operation->setParent(this);
    return true;
}

QWidget* PythonMockExam::front_window() const
{
    // The operation section comes first, then the choice page, then the controller. The closed
    // check matters because a page waiting for deleteLater is still reachable through the pointer.
    if (m_operation && !m_operation->closed() && m_operation->window())
        return m_operation->window();
    if (m_control->choice_page())
        return m_control->choice_page();
    return m_control->controller_window();
}

// Common entry for manual and automatic hand-ins from all sections. It returns the coordinator's
// state, or "idle" when the controller is already closed. A new coordinator, view and finalizer
// are built only if none exists or the last one is at rest.
std::string PythonMockExam::request_submit(bool automatic)
{
    if (m_control->closed())
        return "idle";
    if (!m_coordinator || rests(m_coordinator->state())) {
        if (m_coordinator) {
            // Coordinator and view move aside together, because the coordinator holds a reference
            // to its view. Moving the owning pointers does not move the objects, so that reference
            // stays valid until the destructor clears them.
            m_retired.push_back(std::move(m_coordinator));
            m_retired_views.push_back(std::move(m_view));
        }
        m_view = std::make_unique<PythonSubmissionView>(
            front_window(),
            [this](const Value& result, bool automatic_hand_in) { show_result(result, automatic_hand_in); },
            *m_repository, member_path(m_config, "_mock_exam_candidate_root"),
            member_path(m_config, "_subject_content_root"), m_options.now);
        m_view->before_dialog = m_options.before_dialog;
        PythonFinalizeOptions finalize;
        finalize.project_root = member_path(m_config, "_subject_content_root");
        finalize.candidate_root = member_path(m_config, "_mock_exam_candidate_root");
        const Value* catalog = m_config.get("_subject_runtime_catalog");
        // Without a usable catalog the finalizer receives an empty map, so it can rely on the
        // type.
        finalize.catalog = catalog && catalog->is_map() ? *catalog : Value::map();
        // The coordinator's own progress callback is set once it exists; the finalizer runs on its worker.
        auto coordinator_slot = std::make_shared<AsyncPythonSubmissionCoordinator*>(nullptr);
        SubmissionFinalizer finalizer = [finalize, coordinator_slot](const ExamRepository& repository, Value& attempt,
                                                                     const std::string& status) mutable {
            AsyncPythonSubmissionCoordinator* coordinator = *coordinator_slot;
            // Set on the finalizer's own copy of the options, so progress reaches the coordinator
            // that started this scoring and not a later one.
            finalize.progress = [coordinator](std::int64_t number) {
                if (coordinator)
                    coordinator->update_scoring(number);
            };
            return finalize_python_attempt(repository, attempt, status, finalize);
        };
        m_coordinator = std::make_unique<AsyncPythonSubmissionCoordinator>(
            *m_repository, std::move(finalizer), *m_view, *this,
            [this](const std::string& state) { state_changed(state); }, m_options.poll_ms, m_options.now);
        *coordinator_slot = m_coordinator.get();
    }
    const std::string mode = m_control->mode();
    // Remembers where to return after an error. "submitting" and "result" are skipped, or a retry
    // could send the exam back into one of them: after a hand-in from "control", the value stays
    // "control" during the whole attempt.
    if (mode != "submitting" && mode != "result")
        m_restore_mode = mode;
    std::string attempt_id = mock_exam::member_text(m_config, "_mock_exam_attempt_id");
    // An exam being continued may have only the resume id set, so that one is the fallback.
    if (attempt_id.empty())
        attempt_id = mock_exam::member_text(m_config, "_mock_exam_resume_attempt_id");
    const std::string state = m_coordinator->request_submit(attempt_id, automatic);
    // Needed besides state_changed, which handles "finish" but not "score_result": an attempt that
    // already has its score must also end the exam and stop the clock.
    if (finished_state(state)) {
        m_config.as_map().set("_mock_exam_submission_finished", true);
        m_control->set_mode("result");
        m_control->clock_timer().stop();
    }
    return state;
}

void PythonMockExam::state_changed(const std::string& state)
{
    // Written for every state, so leaving "scoring" in any direction clears the flag without a
    // branch of its own.
    m_config.as_map().set("_mock_exam_submission_in_progress", state == "scoring");
    if (state == "scoring") {
        m_control->set_mode("submitting");
        m_config.as_map().set("_mock_exam_submission_finished", false);
        // All section timers stop during scoring, so a passed deadline does not keep asking for
        // another hand-in.
        m_control->clock_timer().stop();
        if (m_operation)
            m_operation->timer().stop();
        if (m_control->choice_page())
            m_control->choice_page()->timer().stop();
    } else if (state == "finish") {
        m_control->set_mode("result");
        m_config.as_map().set("_mock_exam_submission_finished", true);
        hide_layers();
    } else if (state == "error") {
        // Goes back to the section the hand-in came from, or to "control" if none was recorded.
        m_control->set_mode(m_restore_mode.empty() ? "control" : m_restore_mode);
        m_config.as_map().set("_mock_exam_submission_finished", false);
        // The window in front asks again later, so an automatic hand-in is retried.
        if (m_operation && !m_operation->closed())
            m_operation->timer().start(RETRY_MS);
        else if (m_control->choice_page())
            m_control->choice_page()->timer().start(RETRY_MS);
        else
            m_control->clock_timer().start(RETRY_MS);
    }
}

void PythonMockExam::attach_header(MockExamControlPage& page)
{
    // The host gets functions instead of window pointers, so the header sees the page's current
    // windows and chrome on each call. They refer to the page, which must outlive the header's use
    // of them.
    PythonHeaderHost host;
    host.config = &m_config;
    host.top_window = [&page] { return page.strip_window(); };
    host.top_canvas = [&page] { return static_cast<QWidget*>(page.strip_canvas()); };
    host.window = [&page] { return page.controller_window(); };
    host.closed = [&page] { return page.closed(); };
    host.chrome = [this] { return &control_chrome(); };
    PythonExamTopBar& header =
        attach_python_header(m_header, host, [&page](int height) { page.set_strip_height(height); });
    // Back at the controller the strip keeps the collapsed state the other exam windows left.
    page.set_strip_height(header.collapsed() ? 2 : header.height());
    // Placed last, after the strip height has been set for the collapsed or open header.
    header.place();
}

// Can run twice for one hand-in, on the "finish" state and again when the result is shown, so
// parts that may be missing are checked first. Windows are hidden, not deleted; show_result and
// the destructor do that.
void PythonMockExam::hide_layers()
{
    if (m_header)
        m_header->dispose();
    m_control->clock_timer().stop();
    if (m_control->controller_window())
        m_control->controller_window()->hide();
    if (m_control->strip_window())
        m_control->strip_window()->hide();
    if (m_operation)
        m_operation->hide_layers();
    if (ChoiceExamPage* choice = m_control->choice_page()) {
        choice->timer().stop();
        choice->close_answer_sheet(false);
        choice->hide();
    }
    for (PythonProgressHost* host : {&m_control_host, &m_operation_host})
        if (host->progress)
            host->progress->cancel();
}

void PythonMockExam::show_result(const Value& result, bool automatic)
{
    // The mode changes before the windows go, so an open help window, which watches for "result",
    // already sees the exam as over.
    m_control->set_mode("result");
    hide_layers();
    if (m_operation)
        m_operation->shutdown(false, [] {});
    // Deleted later, not at once, because the call may come from an event of the choice page that
    // is still being handled.
    if (ChoiceExamPage* choice = m_control->choice_page())
        choice->deleteLater();
    for (QDialog* open : {m_notice.data(), m_help.data()})
        if (open)
            open->close();
    // Created only after the exam's other windows are out of the way. Its callback closes the
    // control page to the home window, so the exam stays alive until the result is dismissed.
    auto* window = new PythonScoreResultWindow(
        m_home, result, automatic, [this] { m_control->close_to_home(); }, exam_theme_for_config(m_config));
    m_result = window;
    window->show();
    window->raise();
}

void PythonMockExam::check_time_notice(QWidget* parent)
{
    // An open reminder blocks a second one, and the guarded pointer frees the way when it is
    // destroyed; after that the stored mark prevents a repeat.
    if (m_control->closed() || m_notice)
        return;
    const std::string id = mock_exam::member_text(m_config, "_mock_exam_attempt_id");
    // An empty id skips the repository, so a tick before the attempt exists does no lookup.
    const std::optional<Value> attempt = id.empty() ? std::nullopt : m_repository->load_attempt(id);
    if (!attempt || !python_time_notice_due(m_config, *attempt, now()))
        return;
    // Stored before the reminder opens, so it appears once per attempt, also across a continued exam.
    Value metadata = records::map_or_empty(attempt->get("metadata"));
    // The mark is added to the metadata just read, and the whole map is written back, so the other
    // entries of the attempt are kept.
    metadata.as_map().set("python_five_minute_notice", true);
    m_repository->save_metadata(id, metadata);
    m_notice = show_python_time_notice(parent ? parent : m_control->controller_window(), [this] { return finished(); });
}

PythonExamProgressDialog* PythonMockExam::progress_card() const
{
    // The operation section's card wins if both hosts have one; the result may be null.
    return m_operation_host.progress ? m_operation_host.progress.data() : m_control_host.progress.data();
}

PythonChoiceProgressDialog* PythonMockExam::choice_card() const
{
    ChoiceExamPage* choice = m_control->choice_page();
    // Null when no choice page is open, no sheet is shown or the sheet is of another type, so the
    // tick hook can test a single pointer.
    return choice ? qobject_cast<PythonChoiceProgressDialog*>(choice->answer_sheet_window()) : nullptr;
}

PythonControllerChrome& PythonMockExam::control_chrome()
{
    // The page may hold another kind of chrome or none before its window is shown. Raising here
    // keeps callers from working on a null reference.
    auto* chrome = dynamic_cast<PythonControllerChrome*>(m_control->chrome());
    if (!chrome)
        throw base::ValueError("答题控制程序尚未显示。");
    return *chrome;
}

PythonExamHelpWindow* PythonMockExam::help_window() const
{
    return qobject_cast<PythonExamHelpWindow*>(m_help.data());
}

PythonExamProgressDialog* PythonMockExam::open_progress(bool operation)
{
    try {
        // The flag selects the host, and with it the window the card belongs to and the closed
        // check it follows.
        return open_python_exam_progress(operation ? m_operation_host : m_control_host);
    } catch (const std::exception& error) {
        // An admission number that is no safe folder name cannot be checked; the exam goes on.
        QMessageBox::warning(front_window(), QStringLiteral("模拟考试"), QString::fromStdString(error.what()));
        return nullptr;
    }
}

void PythonMockExam::open_help(QWidget* parent)
{
    // Only one help window exists per exam; a second request brings it to the front, even if it
    // comes from another section.
    if (m_help) {
        m_help->raise();
        m_help->activateWindow();
        return;
    }
    try {
        auto* help = new PythonExamHelpWindow(
            parent, member_path(m_config, "_subject_content_root"),
            [this] { return finished() || m_control->mode() == "result"; }, &m_config);
        m_help = help;
        help->show();
    } catch (const std::exception& error) {
        QMessageBox::warning(parent, QStringLiteral("模拟考试"), QString::fromStdString(error.what()));
    }
}

PythonMockExam* start_python_mock_exam(QWidget* home, const Value& user, const Value& subject, Value config,
                                       std::shared_ptr<const ExamRepository> repository, PythonExamOptions options)
{
    // The home widget becomes the parent and owns the exam, so the caller need not delete the
    // returned pointer; it turns invalid when home is destroyed.
    return new PythonMockExam(home, user, subject, std::move(config), std::move(repository), std::move(options));
}

} // namespace zedo::mock_exam
