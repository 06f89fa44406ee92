/*
 * Draws the answer-progress card of the Python exam and runs the two dialogs that show it. The
 * card lays out numbered circles from the paper's sections and passes clicks to callbacks, which
 * the dialogs set after building it. The choice dialog reads the live session of its page and can
 * end the choice section; the header dialog reloads the attempt from the repository and watches it
 * with a timer. Both test active() again at each click, since a hand-in or the deadline may have
 * come while the card was open. Leaving goes through m_closed, which must be set before the window
 * closes.
 */
#include "mock_exam/python/ui/choice_progress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "base/paths.h"
#include "mock_exam/exam_items.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/python/submission.h"
#include "mock_exam/python/ui/help.h"
#include "mock_exam/record_access.h"
#include "mock_exam/reference_theme.h"
#include "mock_exam/ui/answer_sheet.h"
#include "mock_exam/ui/choice_page.h"
#include "mock_exam/ui/exam_paint.h"
#include "mock_exam/ui/exam_window_style.h"
#include "ui_kit/reference_exam_tokens.h"
#include "ui_kit/ui/imaging.h"

namespace zedo::mock_exam {

namespace fs = std::filesystem;
using base::Value;

namespace {

constexpr int CARD_WIDTH = 753;
constexpr int FOOTER_HEIGHT = 96;
constexpr int HEADER_HEIGHT = 32;
// Each tick only tests whether the card may stay open; the costlier reload from disk waits until a
// full second has passed since the last one.
constexpr int WATCH_MS = 200;

/// The icon boxes (left, top, right, bottom) of the four groups in the icon picture.
constexpr int ICON_BOXES[4][4] = {{17, 37, 40, 64}, {17, 202, 41, 225}, {17, 277, 41, 300}, {17, 355, 41, 378}};

QFont detail_font(int pixels, bool bold = false)
{
    QFont font(QString::fromUtf8(ui_kit::REFERENCE_DETAIL_FONT));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The parent owns the label, so callers that never change it can drop the pointer.
QLabel* card_label(QWidget* parent, const QString& text, QRect place, const char* colour_key, int pixels,
                   bool bold = false)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(place);
    label->setFont(detail_font(pixels, bold));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, exam_qcolour(colour_key));
    label->setPalette(palette);
    return label;
}

QLabel* circle_label(QWidget* parent, bool answered, int x, int y)
{
    auto* label = new QLabel(parent);
    label->setPixmap(python_card_circle(answered, false, false, 18));
    label->setGeometry(x, y, 18, 18);
    return label;
}

// Focus has the same colour as hover, which shows the button that Return will press.
QPushButton* action_button(QWidget* parent, const QString& text, int x, int y)
{
    auto* button = new QPushButton(text, parent);
    button->setGeometry(x, y, 120, 40);
    button->setFont(detail_font(20));
    button->setStyleSheet(QString::fromStdString("QPushButton { background: " + exam_colour("selected") +
                                                 "; color: #FFFFFF; border: none; }"
                                                 "QPushButton:hover, QPushButton:pressed, QPushButton:focus { "
                                                 "background: " +
                                                 exam_colour("button_blue") + "; }"));
    return button;
}

// An injected clock takes precedence, and an empty function falls back to the wall clock.
double wall_or(const std::function<double()>& now)
{
    return now ? now() : wall_clock_seconds();
}

// A finished hand-in counts as well as a running one, so the cards stay shut after submission.
bool hand_in_under_way(const Value& config)
{
    return member_flag(config, "_mock_exam_submission_in_progress") ||
           member_flag(config, "_mock_exam_submission_finished");
}

/// The paper the card groups: a stored attempt's, else the choice page's paper, else the configuration's.
Value card_paper(const Value& attempt, const Value& config)
{
    // An attempt whose paper is missing or empty falls through to the paper in the configuration,
    // and then to an empty map, for which the layout uses its default sections.
    const Value* paper = records::map_or_empty(&attempt).get("paper");
    if (paper && paper->is_map() && !paper->as_map().empty())
        return *paper;
    const Value* stored = config.get("_mock_exam_paper");
    return stored && stored->is_map() ? *stored : Value::map();
}

std::int64_t paper_question_count(const Value& paper, const Value& config)
{
    const Value* questions = records::map_or_empty(&paper).get("questions");
    if (questions && questions->is_sequence() && !questions->items().empty())
        return static_cast<std::int64_t>(questions->items().size());
    // Reached only without a question list. A missing or too small total gives 46, the size of the
    // default paper.
    const double total = member_number(config.get("_mock_exam_total_questions"));
    return std::isnan(total) || total < 1 ? 46 : static_cast<std::int64_t>(total);
}

} // namespace

// ---- styles ----

const QPixmap& python_card_circle(bool answered, bool marked, bool active, int size)
{
    // The key holds everything that changes the picture, so each look is drawn once. Entries are
    // never removed and a std::map does not move its nodes, so the returned references stay valid.
    static std::map<std::tuple<bool, bool, bool, int>, QPixmap> cache;
    const auto key = std::make_tuple(answered, marked, active, size);
    if (const auto found = cache.find(key); found != cache.end())
        return found->second;
    // Drawn at four times the 27-pixel size and scaled down, so the edge is smooth at any size.
    QImage large(108, 108, QImage::Format_ARGB32);
    // The corners take the card's background colour instead of being transparent, so the circle
    // would show a square on a different background.
    large.fill(exam_qcolour("panel_gray"));
    QPainter painter(&large);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline shows one state, with active before marked before answered. The fill depends on
    // answered alone, so a question both answered and marked has the marked outline around the
    // answered fill.
    const char* outline = active ? "selected" : marked ? "marked" : answered ? "answered" : "border_blue_gray";
    painter.setPen(QPen(exam_qcolour(outline), 7));
    painter.setBrush(exam_qcolour(answered ? "answered" : "white"));
    // The pen is 7 wide and reaches 3.5 beyond the ellipse, which leaves 2.5 of the 108-pixel
    // picture free on each side, so the outline is not clipped.
    painter.drawEllipse(QRectF(QPointF(6, 6), QPointF(102, 102)));
    painter.end();
    return cache.emplace(key, QPixmap::fromImage(ui_kit::resize_lanczos(large, size, size))).first->second;
}

std::string python_card_summary(std::int64_t total, std::int64_t answered, std::int64_t unanswered,
                                std::int64_t marked)
{
    return "总题量：【" + std::to_string(total) + "题】    已作答：【" + std::to_string(answered) +
           "题】    未作答：【" + std::to_string(unanswered) + "题】    标记：【" + std::to_string(marked) + "题】";
}

// A content bottom of 432 stays whole on a screen 768 high, where the limit is 588. On a screen
// 600 high the limit is 420, so the card is cut there and has to scroll. The limit itself never
// falls below 340.
int python_card_bottom(int content_bottom, int screen_height)
{
    return std::min(content_bottom, std::max(340, screen_height - 180));
}

QImage python_card_icons(const std::optional<fs::path>& content_root)
{
    QImage picture = read_exam_art(reference_asset_folder(content_root) / "answer_sheet_content.png");
    // A picture that could not be read is passed on as null, and the groups are then drawn without
    // icons.
    return picture.isNull() ? picture : picture.convertToFormat(QImage::Format_RGB888);
}

// ---- number controls ----

PythonCardNumber::PythonCardNumber(std::int64_t number, QWidget* parent) : QAbstractButton(parent), m_number(number)
{
    setFixedSize(27, 27);
    setText(QString::number(number));
    setFont(detail_font(12));
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint when the pointer enters or leaves, which paintEvent needs because it reads
    // underMouse().
    setAttribute(Qt::WA_Hover);
}

void PythonCardNumber::set_style(bool answered, bool marked)
{
    // Refreshes set every number again, so an unchanged state returns early and saves a repaint.
    if (answered == m_answered && marked == m_marked)
        return;
    m_answered = answered;
    m_marked = marked;
    update();
}

void PythonCardNumber::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // A disabled number never shows the active outline, even under the pointer.
    const bool active = isEnabled() && (underMouse() || isDown());
    painter.drawPixmap(0, 0, python_card_circle(m_answered, m_marked, active, 27));
    painter.setPen(exam_qcolour(m_answered ? "white" : "text"));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

// ---- the card ----

PythonProgressCard::PythonProgressCard(QWidget* parent, const Value& paper, const QImage& icons,
                                       std::int64_t selectable, int screen_height)
    : QWidget(parent)
{
    const PythonProgressLayout layout = python_progress_groups(paper);
    m_content_bottom = layout.bottom;
    // The content bottom is where the groups end, m_bottom where they are cut off on this screen.
    // The two differ only when the groups have to scroll.
    m_bottom = python_card_bottom(m_content_bottom, screen_height);
    setFixedSize(CARD_WIDTH, full_height());
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, exam_qcolour("panel_gray"));
    setPalette(background);

    m_summary = card_label(this, {}, QRect(20, 3, 485, 25), "text", 12, true);
    circle_label(this, true, 528, 3);
    card_label(this, QStringLiteral("已作答"), QRect(552, 3, 52, 18), "text", 12);
    circle_label(this, false, 606, 3);
    card_label(this, QStringLiteral("未作答"), QRect(630, 3, 48, 18), "text", 12);
    card_label(this, QStringLiteral("﹏"), QRect(680, 0, 30, 24), "marked", 22);
    card_label(this, QStringLiteral("标记"), QRect(714, 3, 36, 18), "text", 12);

    if (m_content_bottom > m_bottom) {
        // A short screen: the groups scroll between the header row and the footer.
        m_scroll = new QScrollArea(this);
        m_scroll->setGeometry(0, HEADER_HEIGHT, CARD_WIDTH, m_bottom - HEADER_HEIGHT);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_scroll->verticalScrollBar()->setFixedWidth(15);
        // Equals the distance between two rows of numbers, and eventFilter multiplies it by the
        // wheel steps.
        m_scroll->verticalScrollBar()->setSingleStep(42);
        // The filter sits on the viewport because that is the widget that receives the wheel
        // events of a scroll area.
        m_scroll->viewport()->installEventFilter(this);
        auto* area = new QWidget;
        // The scroll bar is always shown, so its 15 pixels are taken off the width and no number
        // lies beneath it.
        area->setFixedSize(CARD_WIDTH - 15, m_content_bottom - HEADER_HEIGHT);
        area->setAutoFillBackground(true);
        area->setPalette(background);
        // Group tops count from the top of the card, but this area starts below the header. The
        // shift of 32 puts a group with top 50 at 18 inside the area.
        build_groups(area, layout, icons, selectable, HEADER_HEIGHT);
        m_scroll->setWidget(area);
    } else {
        build_groups(this, layout, icons, selectable, 0);
    }

    m_footer = new QWidget(this);
    // Placed directly below the visible groups, so a window only m_bottom high cuts the footer
    // off.
    m_footer->setGeometry(0, m_bottom, CARD_WIDTH, FOOTER_HEIGHT);
    m_warning = card_label(m_footer, {}, QRect(10, 5, 733, 31), "marked", 20);
    m_confirm = action_button(m_footer, QStringLiteral("确认"), 233, 40);
    m_cancel = action_button(m_footer, QStringLiteral("取消"), 392, 40);
    // The callback is looked up at the click, not at construction, so the dialogs can set it
    // later. An unset one is ignored.
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        if (on_confirm)
            on_confirm();
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (on_cancel)
            on_cancel();
    });
}

void PythonProgressCard::build_groups(QWidget* area, const PythonProgressLayout& layout, const QImage& icons,
                                      std::int64_t selectable, int shift)
{
    // Stops at four groups because ICON_BOXES has four rows; a fifth section would get neither
    // line nor numbers.
    for (std::size_t g = 0; g < layout.groups.size() && g < 4; ++g) {
        const PythonProgressGroup& group = layout.groups[g];
        const int y = group.y - shift;
        // Keeps the top in card coordinates, without the shift of the scrolled area.
        m_tops.push_back(group.y);
        auto* line = new QWidget(area);
        line->setGeometry(5, y, 735, 1);
        line->setAutoFillBackground(true);
        QPalette palette = line->palette();
        palette.setColor(QPalette::Window, exam_qcolour("border_gray"));
        line->setPalette(palette);
        if (!icons.isNull()) {
            const int* box = ICON_BOXES[g];
            auto* icon = new QLabel(area);
            // A QRect made from two points includes both, so 1 is taken from the right and bottom
            // edges: a box from 17 to 40 is 23 pixels wide.
            icon->setPixmap(QPixmap::fromImage(icons.copy(QRect(QPoint(box[0], box[1]), QPoint(box[2] - 1, box[3] - 1)))));
            icon->setGeometry(17, y - 14, 24, 27);
        }
        // The title covers the group's line, as the exam system's label does.
        QLabel* title = card_label(area, QString::fromStdString(group.title), QRect(46, y - 11, 130, 23), "text", 12, true);
        title->setAutoFillBackground(true);
        QPalette title_palette = title->palette();
        title_palette.setColor(QPalette::Window, exam_qcolour("panel_gray"));
        title->setPalette(title_palette);
        for (std::size_t k = 0; k < group.numbers.size(); ++k) {
            const std::int64_t shown = group.numbers[k];
            auto* number = new PythonCardNumber(shown, area);
            // Twenty to a row, 36 apart across and 42 apart down. The number at k = 23 is in the
            // second row, fourth place, at x = 10 + 108 = 118 and y + 63.
            number->move(10 + 36 * static_cast<int>(k % 20), y + 21 + 42 * static_cast<int>(k / 20));
            // Numbers past the limit are still drawn and still show their state, but take neither
            // clicks nor focus. With 40 selectable items, 41 is the first one disabled.
            if (shown > selectable) {
                number->setEnabled(false);
                number->setFocusPolicy(Qt::NoFocus);
            }
            connect(number, &QAbstractButton::clicked, this, [this, shown] {
                if (on_number)
                    on_number(shown);
            });
            m_numbers[shown] = number;
        }
    }
}

bool PythonProgressCard::eventFilter(QObject* watched, QEvent* event)
{
    // The wheel moves one row of numbers a notch (a short turn still moves one).
    if (m_scroll && watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        QScrollBar* bar = m_scroll->verticalScrollBar();
        bar->setValue(bar->value() + python_wheel_steps(static_cast<QWheelEvent*>(event)->angleDelta().y()) *
                                         bar->singleStep());
        // Consumes the event, or the scroll area would add its own movement to this one.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Gives null for a number that is not on the card, which callers must test.
PythonCardNumber* PythonProgressCard::number(std::int64_t shown) const
{
    const auto found = m_numbers.find(shown);
    return found == m_numbers.end() ? nullptr : found->second;
}

void PythonProgressCard::show_summary(std::int64_t total, std::int64_t answered, std::int64_t unanswered,
                                      std::int64_t marked)
{
    m_summary->setText(QString::fromStdString(python_card_summary(total, answered, unanswered, marked)));
}

// Items without an integer number, or with one that is not on the card, are skipped. A flag that
// is missing or not a bool counts as false.
void PythonProgressCard::show_view_items(const Value& view)
{
    const Value* items = view.get("items");
    if (!items || !items->is_sequence())
        return;
    for (const Value& item : items->items()) {
        const Value* shown = item.get("number");
        PythonCardNumber* control = shown && shown->is_int() ? number(shown->as_int64()) : nullptr;
        if (control) {
            const Value* answered = item.get("answered");
            const Value* marked = item.get("marked");
            control->set_style(answered && answered->is_bool() && answered->as_bool(),
                               marked && marked->is_bool() && marked->as_bool());
        }
    }
}

// ---- the window around a card ----

PythonCardWindow::PythonCardWindow(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QStringLiteral("作答进度"));
}

// Derived dialogs call this first in their constructors, as setting callbacks, refreshing and
// presenting all use m_card. The height of the parent's screen decides whether the card scrolls.
void PythonCardWindow::build_card(const Value& paper, const QImage& icons, std::int64_t selectable)
{
    m_card = new PythonProgressCard(this, paper, icons, selectable, screen_geometry(parentWidget()).height());
    m_card->move(0, 0);
    m_card->on_cancel = [this] { cancel(); };
}

void PythonCardWindow::present(QWidget* focus)
{
    // Has to be read before this window is shown as modal, or it would find this window itself and
    // nothing could be handed back.
    m_previous_grab = QApplication::activeModalWidget();
    // Set while the window is still hidden, as Qt applies a modality change only when the window
    // is next shown.
    setWindowModality(Qt::ApplicationModal);
    QDialog::show();
    raise();
    activateWindow();
    m_grabbed = true;
    if (focus)
        focus->setFocus();
}

// Hides this window first, then brings back the one that was modal before it. m_grabbed lets the
// handover happen once per present(), so a repeated call only hides.
void PythonCardWindow::give_back_grab()
{
    hide();
    if (!m_grabbed)
        return;
    m_grabbed = false;
    if (m_previous_grab && m_previous_grab != this) {
        m_previous_grab->raise();
        m_previous_grab->activateWindow();
    }
}

// True means the key has been dealt with, even when no enabled button had focus. QDialog then does
// not see Return and cannot press its default button instead.
bool press_focused_on_return(QWidget* window, const QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    if (auto* button = qobject_cast<QAbstractButton*>(window->focusWidget()); button && button->isEnabled())
        button->click();
    return true;
}

void PythonCardWindow::keyPressEvent(QKeyEvent* event)
{
    if (!press_focused_on_return(this, event))
        QDialog::keyPressEvent(event);
}

void PythonCardWindow::closeEvent(QCloseEvent* event)
{
    // The first close request is refused and turned into cancel(), so the clean-up runs whichever
    // way the window is closed. cancel() sets m_closed, and the close that follows it then gets
    // through.
    if (!m_closed) {
        event->ignore();
        cancel();
        return;
    }
    QDialog::closeEvent(event);
}

// ---- the choice section's card ----

PythonChoiceProgressDialog::PythonChoiceProgressDialog(ChoiceExamPage& page, bool confirming, QWidget* parent)
    : PythonCardWindow(parent ? parent : &page), m_page(&page), m_confirming(confirming)
{
    ChoiceSession& session = page.session();
    // The card shows the groups of the whole paper, but only the session's own items can be
    // selected.
    build_card(card_paper(session.attempt(), session.config()),
               python_card_icons(member_path(session.config(), "_subject_content_root")), session.item_count());
    // Closing destroys the dialog, so code that closes it must not count on its members
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    m_card->on_number = [this](std::int64_t number) { select_question(number); };
    m_card->on_confirm = [this] { confirm(); };
    refresh(confirming);
}

void PythonChoiceProgressDialog::refresh(bool confirming, bool relocate)
{
    if (!m_page)
        return;
    m_confirming = confirming;
    ChoiceSession& session = m_page->session();
    // While confirming, the window includes the footer with the warning and buttons; otherwise it
    // ends at the bottom of the groups.
    const int height = confirming ? m_card->full_height() : m_card->bottom();
    if (relocate) {
        setFixedSize(CARD_WIDTH, height);
        move(python_answer_card_position(screen_geometry(m_page), CARD_WIDTH, height, confirming));
    }
    const AnswerSheetSummary summary =
        answer_sheet_summary(session.total_question_count(), session.items(), session.answers(), session.marks());
    std::int64_t total = summary.total, answered = summary.answered, unanswered = summary.unanswered,
                 marked = summary.marked;
    // Filled only for subject 66, whose view also counts program questions by their files. Its
    // figures then replace those worked out from the session.
    std::optional<Value> view;
    if (session.subject_code() == "66") {
        view = build_python_final_submission_view(session.attempt(), session.answers(), session.marks(),
                                                  member_path(session.config(), "_mock_exam_candidate_root"));
        total = view->get("total")->as_int64();
        answered = view->get("answered")->as_int64();
        unanswered = view->get("unanswered")->as_int64();
        marked = view->get("marked")->as_int64();
    }
    m_card->show_summary(total, answered, unanswered, marked);
    // Counts the choice items alone, while the summary line covers the whole paper. With 38 of 40
    // choices answered it says 2, whatever the state of the program questions.
    m_card->warning()->setText(QString::fromStdString(
        "有" + std::to_string(calculate_progress(session.items(), session.answers()).unanswered) +
        "个选择题未作答，确认结束选择题部分？"));
    // Sets the choice numbers from the session, where indexes start at 0 while the card starts at
    // 1. The view comes after and so has the last word on every number it lists.
    for (std::int64_t index = 0; index < session.item_count(); ++index)
        if (PythonCardNumber* number = m_card->number(index + 1))
            number->set_style(!session.answer_of(index).empty(), session.marked(index));
    if (view)
        m_card->show_view_items(*view);
    m_refreshed_at = wall_or(m_page->clock());
    m_card->footer()->setVisible(confirming);
}

void PythonChoiceProgressDialog::show()
{
    // When confirming, the focus starts on the cancel button, so a stray Return does not end the
    // choice section. Otherwise it starts on the number of the current question.
    QWidget* focus = m_card->cancel_button();
    if (!m_confirming && m_page)
        focus = m_card->number(m_page->session().current_index() + 1);
    present(focus);
}

// False as soon as the page has another answer sheet, a hand-in has begun or, for subject 66, the
// deadline has passed. Clicks are then ignored.
bool PythonChoiceProgressDialog::active() const
{
    if (m_closed || !m_page || m_page->answer_sheet_window() != this)
        return false;
    ChoiceSession& session = m_page->session();
    return !hand_in_under_way(session.config()) &&
           !(session.subject_code() == "66" && session.deadline_passed());
}

void PythonChoiceProgressDialog::select_question(std::int64_t number)
{
    if (!active() || number < 1 || number > m_page->session().item_count())
        return;
    // Closing the sheet may end this dialog, and the page may go too, so the remaining steps use a
    // local guarded pointer and test it before redrawing.
    QPointer<ChoiceExamPage> page = m_page;
    page->session().go_to(number - 1);
    page->close_answer_sheet(true);
    if (page)
        page->redraw();
}

void PythonChoiceProgressDialog::confirm()
{
    if (!m_confirming || !active())
        return;
    // Set before the page takes over, which makes active() false, so a second click cannot finish
    // the section twice.
    m_closed = true;
    give_back_grab();
    m_page->finish_choice_section();
}

void PythonChoiceProgressDialog::cancel()
{
    if (m_closed)
        return;
    // Read before m_closed is set, since active() is always false afterwards and the page would be
    // told the wrong state.
    const bool was_active = active();
    m_closed = true;
    give_back_grab();
    // The page closes the sheet while it still holds this dialog as its own; otherwise the dialog
    // closes itself.
    if (m_page && m_page->answer_sheet_window() == this)
        m_page->close_answer_sheet(was_active);
    else
        QDialog::close();
}

QPoint python_answer_card_position(const QRect& screen, int width, int height, bool confirming)
{
    // The offsets are relative to the screen's origin, so a second screen that starts at x = 1920
    // puts the card at 2503. With the footer it stands 48 pixels higher.
    if (screen.width() == 1920 && screen.height() == 1080)
        return {screen.x() + 583, screen.y() + (confirming ? 233 : 281)};
    // Any other screen: centred inside the margins, as the standard sheet (only its reference places differ).
    return answer_sheet_position(screen, width, height, confirming);
}

// ---- the header's read-only card ----

namespace {

// Reads the attempt afresh at each call. A missing id or an unknown attempt gives an empty map,
// which has no status "in_progress", so the dialog counts as inactive.
Value host_attempt(const ExamRepository& repository, const Value& config)
{
    const std::string id = mock_exam::member_text(config, "_mock_exam_attempt_id");
    const std::optional<Value> attempt = id.empty() ? std::nullopt : repository.load_attempt(id);
    return attempt ? *attempt : Value::map();
}

} // namespace

PythonExamProgressDialog::PythonExamProgressDialog(PythonProgressHost& host, const ExamRepository& repository,
                                                   std::function<void(std::int64_t)> on_select,
                                                   std::function<double()> now)
    : PythonCardWindow(host.window ? host.window() : nullptr), m_host(host), m_repository(repository),
      m_on_select(std::move(on_select)), m_now(std::move(now))
{
    setAttribute(Qt::WA_DeleteOnClose);
    const Value paper = card_paper(host_attempt(repository, *host.config), *host.config);
    // Every question of the paper can be chosen here, program questions included, unlike on the
    // choice section's card.
    m_selectable = paper_question_count(paper, *host.config);
    build_card(paper, python_card_icons(member_path(*host.config, "_subject_content_root")), m_selectable);
    m_card->on_number = [this](std::int64_t number) { select_question(number); };
    m_card->footer()->hide();
    m_watch.setInterval(WATCH_MS);
    connect(&m_watch, &QTimer::timeout, this, &PythonExamProgressDialog::watch);
    refresh();
}

PythonExamProgressDialog::~PythonExamProgressDialog()
{
    // Destroyed by any way: the watch ends with the card.
    m_watch.stop();
}

// The dialog's own clock comes first, then the host's, then the wall clock.
double PythonExamProgressDialog::now() const
{
    return wall_or(m_now ? m_now : m_host.now);
}

void PythonExamProgressDialog::refresh(bool relocate)
{
    m_attempt = host_attempt(m_repository, *m_host.config);
    const std::string id = mock_exam::member_text(m_attempt, "id");
    // Throws for an admission number that cannot be a folder name. watch() catches this, but the
    // constructor and open_python_exam_progress let it through.
    m_view = build_python_final_submission_view(m_attempt, m_repository.load_answers(id), m_repository.load_marks(id),
                                                member_path(*m_host.config, "_mock_exam_candidate_root"));
    m_card->show_summary(m_view.get("total")->as_int64(), m_view.get("answered")->as_int64(),
                         m_view.get("unanswered")->as_int64(), m_view.get("marked")->as_int64());
    m_card->show_view_items(m_view);
    m_card->footer()->hide();
    if (relocate) {
        const QRect screen = screen_geometry(parentWidget());
        const int height = m_card->bottom();
        setFixedSize(CARD_WIDTH, height);
        // Centred across and nearly centred down, at least 40 below the screen's top. A card 432
        // high on a 1920 by 1080 screen goes to x = 583 and y = (1080 - 432 - 31) / 2 = 308.
        move(screen.x() + std::max(0, (screen.width() - CARD_WIDTH) / 2),
             screen.y() + std::max(40, (screen.height() - height - 31) / 2));
    }
    m_refreshed_at = now();
}

void PythonExamProgressDialog::show()
{
    present(nullptr);
    m_watch.start();
}

// A host without a window counts as closed, while a host without a mode function passes the mode
// test. The status comes from the attempt loaded at the last refresh, the hand-in flags and
// deadline from the current configuration.
bool PythonExamProgressDialog::active() const
{
    if (m_closed || (m_host.closed && m_host.closed()) || !m_host.window || !m_host.window())
        return false;
    if (m_host.mode && m_host.mode() != "control")
        return false;
    const Value& config = *m_host.config;
    const double deadline = member_number(config.get("_mock_exam_deadline_at"));
    // The negated form matters: a NaN deadline compares false, so an attempt without a deadline
    // stays active. Written as deadline > now() the test would close its card at once.
    return mock_exam::member_text(m_attempt, "status") == "in_progress" && !(deadline <= now()) &&
           !hand_in_under_way(config);
}

void PythonExamProgressDialog::watch()
{
    try {
        if (!active()) {
            cancel();
            return;
        }
        if (now() - m_refreshed_at >= 1.0) {
            // Reloads without moving the window, so a card the user has dragged stays in place.
            // The test is repeated because the fresh attempt may no longer be in progress.
            refresh(false);
            if (!active())
                cancel();
        }
    } catch (const std::exception&) {
        // A folder that cannot be checked any more (an unsafe admission number) ends the card.
        cancel();
    }
}

void PythonExamProgressDialog::select_question(std::int64_t number)
{
    if (!active() || !m_on_select || number < 1 || number > m_selectable)
        return;
    // Copied because cancel() closes the dialog, which is deleted on close. The callback runs
    // last, when the card has given up its modal hold and cannot block what the callback opens.
    const auto on_select = m_on_select;
    cancel();
    on_select(number);
}

void PythonExamProgressDialog::cancel()
{
    if (m_closed)
        return;
    // Set before close(), since closeEvent would otherwise refuse the close and call cancel()
    // again.
    m_closed = true;
    m_watch.stop();
    give_back_grab();
    QDialog::close();
}

PythonExamProgressDialog* open_python_exam_progress(PythonProgressHost& host)
{
    // Gives null without a configuration, with a closed host or once a hand-in has begun, so
    // callers must test the result.
    if (!host.config || (host.closed && host.closed()) || hand_in_under_way(*host.config))
        return nullptr;
    // A host has one card at a time: an open one is refreshed and brought to the front instead of
    // being built again.
    if (host.progress && !host.progress->closed()) {
        host.progress->refresh();
        host.progress->raise();
        host.progress->activateWindow();
        return host.progress;
    }
    // Made on first use and kept in the host, because the dialog receives it by reference and
    // reads from it at every refresh.
    if (!host.repository)
        host.repository = std::make_shared<ExamRepository>();
    auto* card = new PythonExamProgressDialog(host, *host.repository);
    host.progress = card;
    card->show();
    return card;
}

} // namespace zedo::mock_exam
