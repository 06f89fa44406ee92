/*
 * Runs the operation section from opening to hand-in on two parentless top-level windows, the
 * strip and the controller. Mouse and key events arrive in `eventFilter`, are converted to design
 * coordinates and end in `set_index`, `window_action`, `request_submit` or `shutdown`. A
 * single-shot clock refreshes the strip and, at the deadline, requests the hand-in itself. The
 * position is saved on each change of item and when the page is left, and `m_closed` makes late
 * events and repeated closes harmless. The result window hangs on the hidden controller, so the
 * windows are released only after the result is closed.
 */
#include "mock_exam/office/ui/operation_page.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

#include "base/paths.h"
#include "mock_exam/attempt_store.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/office/finalizer.h"
#include "mock_exam/office/operation_view.h"
#include "mock_exam/reference_theme.h"
#include "mock_exam/submission.h"
#include "mock_exam/ui/exam_window_style.h"
#include "mock_exam/ui/result_dialog.h"
#include "mock_exam/ui/submission_dialogs.h"
#include "ui_kit/reference_layout.h"
#include "ui_kit/ui/canvas.h"
#include "ui_kit/ui/question_colors.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui_typography.h"

namespace zedo::mock_exam {

namespace fs = std::filesystem;

namespace {

constexpr int TICK_MS = 500;
// Wait before an automatic hand-in that ended in "error" is tried again; the normal tick does not
// run meanwhile.
constexpr int RETRY_MS = 30000;
constexpr int STRIP_HEIGHT = 40;

// An unset or empty setting becomes nullopt, so that callers never receive an empty path as if it
// were a folder.
std::optional<fs::path> configured_path(const Value& config, const char* key)
{
    const std::string text = member_text(config, key);
    return text.empty() ? std::nullopt : std::optional<fs::path>(base::utf8_path(text));
}

} // namespace

WpsOperationExamPage::WpsOperationExamPage(const Value& user, const Value& subject, Value& config,
                                           const ExamRepository& repository, const Value& attempt,
                                           std::optional<std::int64_t> start_index, Callbacks callbacks,
                                           Services services, bool work_area_has_top_bar)
    : m_user(user.is_map() ? user : Value::map()), m_subject(subject.is_map() ? subject : Value::map()),
      m_config(config), m_repository(repository), m_attempt(attempt), m_callbacks(std::move(callbacks)),
      m_services(std::move(services)), m_work_area_has_top_bar(work_area_has_top_bar)
{
    const Value* paper = m_attempt.is_map() ? m_attempt.get("paper") : nullptr;
    m_paper = paper != nullptr && paper->is_map() ? *paper : (m_config.is_map() && m_config.get("_mock_exam_paper")
                                                                  ? *m_config.get("_mock_exam_paper")
                                                                  : Value::map());
    // The checks come before any window exists, so an exception here leaves nothing on the screen.
    m_items = validated_wps_operation_items(m_paper);
    m_order = operation_section_order(m_paper);
    m_theme = reference_theme_for_paper(m_paper);
    m_palette = operation_render_palette(m_theme);
    const std::int64_t count = static_cast<std::int64_t>(m_items.items().size());
    const double stored = member_number(m_attempt.get("operation_index"));
    // An explicit start index wins over the stored one, and a stored value that is no number
    // counts as 0. The clamp then handles a position outside the paper: with 8 items, 12 becomes
    // 7. It needs at least one item, because count - 1 is its upper bound.
    m_index = start_index ? *start_index : (std::isnan(stored) ? 0 : static_cast<std::int64_t>(stored));
    m_index = std::clamp<std::int64_t>(m_index, 0, count - 1);

    const OfficeWorkspaceRoots roots = office_workspace_roots(m_config);
    const fs::path workspace = resolve_attempt_workspace(*m_attempt.get("id"), roots.root, roots.legacy);
    // The sessions keep pointers to the repository and to `m_attempt`, so they get the page's own
    // copy of the attempt and not the constructor's argument.
    m_sessions = std::make_unique<WpsOperationSessions>(WpsOperationSessions::Options{
        workspace, configured_path(m_config, "_subject_content_root"), &m_repository, &m_attempt, m_items, {},
        m_services.now});

    // Single shot: `tick` starts the next round itself, so it can choose the retry delay or stop,
    // and a dialog it opens is not interrupted by further ticks.
    m_tick.setSingleShot(true);
    connect(&m_tick, &QTimer::timeout, this, &WpsOperationExamPage::tick);
    m_redraw.setSingleShot(true);
    // Each start sets the 30 ms back to the beginning, so a burst of resize events leads to one
    // drawing after the last of them.
    m_redraw.setInterval(30);
    connect(&m_redraw, &QTimer::timeout, this, &WpsOperationExamPage::draw);
    build_windows(work_area_has_top_bar);
    // The first item is prepared before the windows show and before the clock starts, as
    // preparation may need to ask the candidate something.
    prepare_current();
    draw();
    m_strip->show();
    m_window->show();
    force_square_corners(m_strip);
    force_square_corners(m_window);
    m_window->raise();
    m_window->activateWindow();
    m_tick.start(TICK_MS);
}

WpsOperationExamPage::~WpsOperationExamPage()
{
    m_tick.stop();
    m_redraw.stop();
    // The coordinator holds a reference to the view and therefore goes first. The windows have no
    // parent that would delete them; after a `shutdown` whose deferred deletion has already run,
    // the QPointers are null and the deletes do nothing.
    m_coordinator.reset();
    m_view.reset();
    delete m_materials.data();
    delete m_window.data();
    delete m_strip.data();
}

const Value& WpsOperationExamPage::current_item() const
{
    return m_items.items().at(static_cast<std::size_t>(m_index));
}

// Throws for a role the palette lacks, so a new role used in the drawing must exist in the palette
// first.
std::string WpsOperationExamPage::colour(const std::string& role) const
{
    return m_palette.at(role);
}

// Creates both windows without showing them; the constructor does that after the first drawing.
// The filter sits on the canvases for the mouse and on the controller window for keys, resizing,
// closing and state changes.
void WpsOperationExamPage::build_windows(bool work_area_has_top_bar)
{
    const Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    m_strip = new QWidget(nullptr, flags);
    m_strip->setWindowTitle("ZEDO考试状态栏");
    m_strip_canvas = new ui_kit::Canvas(m_strip);
    m_strip_canvas->installEventFilter(this);
    m_window = new QWidget(nullptr, flags);
    m_window->setWindowTitle("ZEDO考试系统");
    m_canvas = new ui_kit::Canvas(m_window);
    m_canvas->set_background(colour("body"));
    m_canvas->installEventFilter(this);
    m_window->installEventFilter(this);

    m_area = desktop_work_area(m_window);
    const ui_kit::LayoutContract layout = ui_kit::mock_exam_layout("wps_operation");
    const ScreenRect strip = reference_top_bar_geometry(layout, m_area, work_area_has_top_bar);
    m_strip->setGeometry(strip.x, strip.y, std::max(1, strip.width), std::max(1, strip.height));
    const ScreenRect controller = centered_controller_geometry(layout, m_area, work_area_has_top_bar);
    m_window->setGeometry(controller.x, controller.y, std::max(1, controller.width), std::max(1, controller.height));
    m_restore = m_window->geometry();

    // A child of the window, created after the canvas, so it lies above the canvas and covers
    // whatever is drawn beneath it. `draw_panel` places it and hides it for items that are not
    // ready.
    m_prompt = new QTextEdit(m_window);
    m_prompt->setReadOnly(true);
    m_prompt->setFrameStyle(0);
    m_prompt->setLineWrapMode(QTextEdit::WidgetWidth);
    m_prompt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_prompt->viewport()->setCursor(Qt::ArrowCursor);
    m_prompt->setFont(ui_kit::to_qfont(ui_kit::exam_canvas_font(11)));
    m_prompt->setStyleSheet(QString::fromStdString("QTextEdit { background: " + colour("body") +
                                                   "; color: " + colour("text") + "; border: none; }"));
    ui_kit::register_question_colors(m_prompt);
}

// Acts on the release, and ends any drag that the press began. The hit test receives the current
// index and the item count along with the point.
void WpsOperationExamPage::click_controller(double x, double y)
{
    if (m_closed)
        return;
    m_drag_pointer.reset();
    ControllerState state;
    state.current_index = static_cast<int>(m_index);
    state.item_count = static_cast<int>(m_items.items().size());
    const std::optional<ControllerHit> hit = controller_hit_target(x, y, state);
    if (!hit)
        return;
    if (hit->action == "tab") {
        if (hit->index == 0) {
            // The control page is asked first and may refuse, in which case this window stays as
            // it is. Once it agrees, the position is saved without `on_closed`, which would send
            // the page home instead of to the choice questions.
            if (m_callbacks.on_choice_requested && m_callbacks.on_choice_requested())
                shutdown(true, false);
            return;
        }
        // The tab index counts in `m_order`, not in the items: the click goes to the first item
        // with that section's code. A section without items leaves the current question in place.
        const std::string code = m_order.at(static_cast<std::size_t>(hit->index)).first;
        for (std::size_t i = 0; i < m_items.items().size(); ++i) {
            if (member_text(m_items.items()[i], "section_code") == code) {
                set_index(static_cast<std::int64_t>(i));
                return;
            }
        }
    } else if (hit->action == "previous") {
        // At the first item this asks for -1, which `set_index` clamps back to 0 and then ignores.
        set_index(m_index - 1);
    } else if (hit->action == "next") {
        set_index(m_index + 1);
    } else if (hit->action == "question") {
        set_index(hit->index);
    } else if (hit->action == "toolbox") {
        open_toolbox();
    } else if (hit->action == "candidate_folder") {
        open_candidate_folder();
    } else if (hit->action == "original_materials") {
        open_original_materials();
    } else {
        window_action(hit->action);
    }
}

// Takes 40 pixels off the top for the strip, unless the work area was measured with a top bar
// already excluded: a top of 0 becomes 40.
WorkArea WpsOperationExamPage::usable_area() const
{
    WorkArea area = m_area;
    if (!m_work_area_has_top_bar)
        area.top += STRIP_HEIGHT;
    return area;
}

void WpsOperationExamPage::window_action(const std::string& action)
{
    const WorkArea area = usable_area();
    if (action == "pin") {
        m_topmost = !m_topmost;
        m_window->setWindowFlag(Qt::WindowStaysOnTopHint, m_topmost);
        // Changing a window flag hides a Qt widget, so it has to be shown again.
        m_window->show();
    } else if (action == "minimize") {
        m_strip->hide();
        // The frame comes back for the minimised state, and its presence later tells `eventFilter`
        // that the window is returning from there. If the platform does not minimise the window,
        // it is hidden instead.
        m_window->setWindowFlag(Qt::FramelessWindowHint, false);
        m_window->showMinimized();
        if (!m_window->isMinimized())
            m_window->hide();
    } else if (action == "maximize") {
        if (m_maximized) {
            m_window->setGeometry(m_restore);
        } else {
            // The geometry is saved only on the way into the maximised state, so the second click
            // returns to the size from before the first.
            m_restore = m_window->geometry();
            m_window->setGeometry(area.left, area.top, area.right - area.left, area.bottom - area.top);
        }
        m_maximized = !m_maximized;
    } else if (action == "dock_left" || action == "dock_right") {
        // Halves are rounded down and the right one is measured from the right edge: an area from
        // 0 to 1367 gives a width of 683 and a right half starting at 684, flush with the edge.
        const int width = (area.right - area.left) / 2;
        const int x = action == "dock_left" ? area.left : area.right - width;
        m_window->setGeometry(x, area.top, width, area.bottom - area.top);
        // A docked window no longer counts as maximised, so it can be dragged, and the next
        // maximise remembers the docked geometry.
        m_maximized = false;
    }
    m_redraw.start();
}

void WpsOperationExamPage::click_strip(double x)
{
    // 1825 is the left edge of the hand-in cell in `draw_strip`; the two have to move together.
    if (!m_closed && x >= 1825)
        request_submit(false);
}

void WpsOperationExamPage::set_index(std::int64_t index)
{
    const std::int64_t count = static_cast<std::int64_t>(m_items.items().size());
    // Clamping before the comparison turns a step past either end into no change: on the last of 8
    // items, 8 becomes 7 and nothing is saved or drawn.
    index = std::clamp<std::int64_t>(index, 0, count - 1);
    if (index == m_index || m_closed)
        return;
    m_index = index;
    // Saved before the preparation, so the new position is already stored if preparing the item
    // fails.
    m_repository.save_stage(member_text(m_attempt, "id"), "operation", m_index);
    prepare_current();
    draw();
}

// Manual and automatic requests share one coordinator, built on first use. The view comes first
// because the finalizer and the coordinator both refer to it, and `m_coordinator` is set last, so
// an exception on the way lets the next request build again.
std::string WpsOperationExamPage::request_submit(bool automatic)
{
    if (!m_coordinator) {
        const auto on_finish = [this](const Value& result, bool automatic_hand_in) {
            show_result(result, automatic_hand_in);
        };
        if (m_services.submission_view) {
            m_view = m_services.submission_view(*this, on_finish);
        } else if (m_theme != nullptr) {
            // Captured by value, so the view's callback does not reach back into the sessions.
            const fs::path workspace = m_sessions->workspace();
            m_view = std::make_unique<ReferenceSubmissionView>(
                m_window, on_finish, &m_repository, [workspace] { return std::optional<fs::path>(workspace); },
                configured_path(m_config, "_subject_content_root"));
        } else {
            m_view = std::make_unique<MessageboxSubmissionView>(m_window, on_finish);
        }
        WpsFinalizeOptions options;
        options.workspace_root = office_workspace_roots(m_config).root;
        options.asset_root = configured_path(m_config, "_subject_content_root");
        m_coordinator = std::make_unique<SubmissionCoordinator>(m_repository, wps_submission_finalizer(*m_view, options),
                                                                *m_view);
    }
    // Only the two states below take the exam off the screen; with another state the candidate
    // still sees the windows.
    const std::string state = m_coordinator->request_submit(member_text(m_attempt, "id"), automatic);
    if (state == "finish" || state == "score_result")
        withdraw_after_hand_in();
    return state;
}

// Reached from both `request_submit` and `show_result`, in either order, and harmless when
// repeated. `m_closed` stays false until the result closes.
void WpsOperationExamPage::withdraw_after_hand_in()
{
    // The exam is over: the strip (with its clock and 交卷) and the window leave the screen, and stay alive as
    // the parent of the finish page and the result until the result closes.
    m_tick.stop();
    if (m_window)
        m_window->hide();
    if (m_strip)
        m_strip->hide();
    if (m_materials)
        m_materials->hide();
}

// Closing the result ends the page: `shutdown` then reports the close but saves no stage, since
// the attempt has been handed in. The dialog deletes itself on closing, which clears `m_result`.
void WpsOperationExamPage::show_result(const Value& result, bool automatic)
{
    withdraw_after_hand_in();
    // Over the hidden exam window, so that the result is no window of its own whose closing could end the run.
    auto* window = new WpsMockResultDialog(m_window, result, automatic, [this] { shutdown(false, true); }, m_theme);
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_result = window;
    window->show();
    window->raise();
}

void WpsOperationExamPage::tick()
{
    if (m_closed)
        return;
    // Read anew on each tick from the shared configuration, so a changed deadline takes effect. A
    // deadline that is NaN compares false with the time and so triggers no hand-in.
    const double deadline = member_number(m_config.get("_mock_exam_deadline_at"));
    const double now = m_services.now ? m_services.now() : wall_clock_seconds();
    if (deadline <= now) {
        // Equality counts as time up. Only "error" starts the clock again, and not if the page was
        // closed during the request; after other states it stays stopped.
        if (request_submit(true) == "error" && !m_closed)
            m_tick.start(RETRY_MS);
        return;
    }
    draw_strip();
    m_tick.start(TICK_MS);
}

void WpsOperationExamPage::close_to_home()
{
    shutdown(true, true);
}

// Only the first call has an effect. Leaving for home saves and notifies, going to the choice
// questions only saves, and closing the result only notifies.
void WpsOperationExamPage::shutdown(bool save_stage, bool notify)
{
    if (m_closed)
        return;
    // Set before anything else, so that events and calls arriving during the teardown return
    // early.
    m_closed = true;
    m_tick.stop();
    m_redraw.stop();
    if (save_stage)
        m_repository.save_stage(member_text(m_attempt, "id"), "operation", m_index);
    // Deletion is deferred because this often runs inside an event handler of one of these
    // windows.
    if (m_materials)
        m_materials->deleteLater();
    if (m_window)
        m_window->deleteLater();
    if (m_strip)
        m_strip->deleteLater();
    // Comes last, as the callback may schedule the deletion of this page.
    if (notify && m_callbacks.on_closed)
        m_callbacks.on_closed();
}

void WpsOperationExamPage::show(const std::string& title, const std::string& text, bool error)
{
    if (m_services.show) {
        m_services.show(title, text, error);
    } else if (error) {
        QMessageBox::critical(m_window, QString::fromStdString(title), QString::fromStdString(text));
    } else {
        QMessageBox::information(m_window, QString::fromStdString(title), QString::fromStdString(text));
    }
}

// Only Yes counts as consent; No and closing the box both give false.
bool WpsOperationExamPage::ask(const std::string& title, const std::string& text)
{
    if (m_services.ask)
        return m_services.ask(title, text);
    return QMessageBox::question(m_window, QString::fromStdString(title), QString::fromStdString(text)) ==
           QMessageBox::Yes;
}

bool WpsOperationExamPage::eventFilter(QObject* watched, QEvent* event)
{
    if (m_closed)
        return QObject::eventFilter(watched, event);
    // Undoes the stretching of the drawing: on a canvas 1500 pixels wide, a click at x = 1278 is
    // 639 in the design.
    const auto design = [this](const QMouseEvent* mouse) {
        return QPointF(mouse->position().x() * 750 / std::max(1, m_canvas->width()),
                       mouse->position().y() * 450 / std::max(1, m_canvas->height()));
    };
    if (watched == m_canvas && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove ||
                                event->type() == QEvent::MouseButtonRelease)) {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonPress) {
            const QPointF point = design(mouse);
            // Only a press in the top band left of 639 can begin a drag; the band right of it
            // holds window buttons.
            if (point.y() <= 46 && point.x() < 639) {
                m_drag_pointer = mouse->globalPosition().toPoint();
                m_drag_window = m_window->pos();
            }
        } else if (event->type() == QEvent::MouseMove && m_drag_pointer && !m_maximized) {
            // The offset is always taken from the press, in screen coordinates, because the window
            // moves under the pointer. A window pressed at (100, 80) with the pointer moved by
            // (30, -10) goes to (130, 70), and clamped moves do not add up to a drift.
            const QPoint to = m_drag_window + (mouse->globalPosition().toPoint() - *m_drag_pointer);
            const ScreenRect rect = clamp_rect_to_work_area(to.x(), to.y(), m_window->width(), m_window->height(),
                                                            m_area, m_work_area_has_top_bar ? 0 : STRIP_HEIGHT,
                                                            ui_kit::layout_int(ui_kit::mock_exam_layout("wps_operation"),
                                                                               "work_margin"));
            m_window->move(rect.x, rect.y);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const QPointF point = design(mouse);
            click_controller(point.x(), point.y());
            return true;
        }
    } else if (watched == m_strip_canvas && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        click_strip(mouse->position().x() * 1920 / std::max(1, m_strip_canvas->width()));
        return true;
    } else if (watched == m_window) {
        if (event->type() == QEvent::Resize) {
            m_redraw.start();
        } else if (event->type() == QEvent::KeyPress &&
                   static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            close_to_home();
            return true;
        } else if (event->type() == QEvent::Close) {
            // Qt must not close the window by itself: `close_to_home` saves the position and
            // deletes the windows later.
            event->ignore();
            close_to_home();
            return true;
        } else if (event->type() == QEvent::WindowStateChange && !m_window->isMinimized() &&
                   m_window->windowFlags().testFlag(Qt::FramelessWindowHint) == false) {
            // Mapped again after minimising: frameless, with the strip shown and both raised.
            QTimer::singleShot(0, this, [this] {
                // Runs after the state change has been handled, by which time the page may have
                // closed. The flag set next also ends the condition above, so this restoration
                // happens once per minimising.
                if (m_closed || !m_window)
                    return;
                m_window->setWindowFlag(Qt::FramelessWindowHint, true);
                m_window->show();
                m_strip->show();
                m_strip->raise();
                m_window->raise();
                force_square_corners(m_window);
            });
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zedo::mock_exam
