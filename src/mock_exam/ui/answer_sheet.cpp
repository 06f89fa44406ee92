/*
 * Builds a frameless, modal window that shows the progress of the choice questions and hands the
 * candidate's decision back to the page. The constructor creates a title canvas and a body canvas,
 * places the window, draws both from the session and the configuration, and then fades the window
 * in. A release in the body passes through eventFilter to click_body, which turns the point into a
 * question index or a button. The sheet's own ways out meet in done, which closes the window
 * before it runs a callback, so the page is free to act when the callback arrives.
 */
#include "mock_exam/ui/answer_sheet.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

#include <algorithm>

#include "base/paths.h"
#include "mock_exam/choice_session.h"
#include "mock_exam/exam_items.h"
#include "mock_exam/exam_profile.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/reference_theme.h"
#include "mock_exam/ui/exam_paint.h"
#include "mock_exam/ui/exam_window_style.h"
#include "ui_kit/ui/canvas.h"
#include "ui_kit/ui/motion_animations.h"
#include "ui_kit/ui_typography.h"

namespace zedo::mock_exam {

namespace {

// The client sizes and reference positions of the sheet's layout contract.
constexpr int CLIENT_W = 753;
constexpr int PROGRESS_H = 544;
constexpr int CONFIRM_H = 640;
constexpr int TITLE_H = 30;
constexpr int IMAGE_TOP_ROWS = 438;
constexpr int BUTTON_BAND = 61;

} // namespace

// The window is one pixel wider than its client, and its height adds the title strip and one more
// pixel: 753 by 640 becomes 754 by 671. On a 1920×1080 screen the fixed x of 583 equals the
// centred one, but y lies 27 pixels above centre in either mode (177 against 204, 225 against
// 252).
QPoint answer_sheet_position(const QRect& screen, int client_width, int client_height, bool confirming)
{
    if (screen.width() == 1920 && screen.height() == 1080)
        return {screen.x() + 583, screen.y() + (confirming ? 177 : 225)};
    const int width = client_width + 1;
    const int height = client_height + TITLE_H + 1;
    int x = screen.x() + (screen.width() - width) / 2;
    int y = screen.y() + (screen.height() - height) / 2;
    // The outer max gives the left and top margins the last word when the screen is too small for
    // both. On a 1280×720 screen the confirming sheet would be centred at y = 24, so it moves down
    // to 40.
    x = std::max(screen.x() + 8, std::min(x, screen.x() + screen.width() - width - 8));
    y = std::max(screen.y() + 40, std::min(y, screen.y() + screen.height() - height - 8));
    return {x, y};
}

// The session is held by reference and must outlive the sheet. After close() the widget deletes
// itself, so a caller must not keep a plain pointer to it.
ChoiceAnswerSheet::ChoiceAnswerSheet(QWidget* page, const ChoiceSession& session, const base::Value& config,
                                     bool confirming, std::function<std::string(const std::string&)> colour,
                                     Callbacks callbacks)
    : QWidget(page, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_session(session),
      m_config(config), m_confirming(confirming), m_colour(std::move(colour)), m_callbacks(std::move(callbacks))
{
    setWindowTitle("作答进度");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    const int client_h = confirming ? CONFIRM_H : PROGRESS_H;
    setFixedSize(CLIENT_W + 1, client_h + TITLE_H + 1);
    m_title = new ui_kit::Canvas(this);
    m_title->setGeometry(0, 0, width(), TITLE_H);
    install_window_drag(m_title, this, [this](QPoint release) {
        if (release.x() >= m_title->width() - 36) // the close button "×"
            close_sheet();
    });
    m_body = new ui_kit::Canvas(this);
    m_body->setGeometry(0, TITLE_H + 1, CLIENT_W, client_h);
    m_body->set_background("#F0F0F0");
    m_body->installEventFilter(this);
    QScreen* screen = page && page->screen() ? page->screen() : QGuiApplication::primaryScreen();
    move(answer_sheet_position(screen ? screen->geometry() : QRect(0, 0, 1920, 1080), CLIENT_W, client_h,
                               confirming));
    draw();
    force_square_corners(this);
    setWindowOpacity(0);
    show();
    raise();
    activateWindow();
    ui_kit::animate_window_opacity(this, 0, 1, "normal", "enter");
}

void ChoiceAnswerSheet::draw()
{
    const auto font = [](double size, bool bold = false) {
        return ui_kit::exam_canvas_font(size, 1.0, bold ? "bold" : "normal");
    };
    ui_kit::Canvas& title = *m_title;
    const auto old_title = begin_canvas_frame(title);
    ui_kit::ItemOptions band;
    band.fill = m_colour("panel");
    title.create_rectangle(0, 0, title.width(), TITLE_H, band);
    ui_kit::ItemOptions heading;
    heading.text = "作答进度";
    heading.fill = m_colour("text");
    heading.anchor = 'w';
    heading.font = font(10, true);
    title.create_text(12, TITLE_H / 2.0, heading);
    ui_kit::ItemOptions cross = heading;
    cross.text = "×";
    cross.anchor = "center";
    cross.font = font(14, true);
    title.create_text(title.width() - 18, TITLE_H / 2.0, cross);
    commit_canvas_frame(title, old_title);

    ui_kit::Canvas& c = *m_body;
    const auto old = begin_canvas_frame(c);
    const int h = c.height();
    // The sheet picture is stretched to the client width, its height in proportion.
    const std::string root = mock_exam::member_text(m_config, "_subject_content_root");
    QImage picture =
        read_exam_art(reference_asset_folder(
                          root.empty() ? std::nullopt : std::optional<std::filesystem::path>(base::utf8_path(root))) /
                      "answer_sheet_content.png");
    if (!picture.isNull() && picture.width() != CLIENT_W)
        picture = picture.scaledToWidth(CLIENT_W, Qt::SmoothTransformation);
    if (!picture.isNull())
        picture = picture.convertToFormat(QImage::Format_RGB888);
    if (!picture.isNull()) {
        // The upper 438 rows stay at the top in both modes; in confirming mode the rest is pinned
        // to the bottom edge. A scaled picture 640 high leaves 202 rows, which start at 640 - 202
        // = 438 and so join the upper part without a gap.
        const int top_rows = std::min(IMAGE_TOP_ROWS, picture.height());
        exam_picture(c, picture.copy(0, 0, picture.width(), top_rows));
        if (m_confirming && picture.height() > IMAGE_TOP_ROWS) {
            const QImage lower = picture.copy(0, IMAGE_TOP_ROWS, picture.width(), picture.height() - IMAGE_TOP_ROWS);
            exam_picture(c, lower, 0, h - lower.height());
        }
    }
    const auto rect = [&](double x1, double y1, double x2, double y2, const std::string& fill,
                          const std::string& outline = {}) {
        ui_kit::ItemOptions options;
        options.fill = fill;
        options.outline = outline;
        c.create_rectangle(x1, y1, x2, y2, options);
    };
    const auto text = [&](double x, double y, const std::string& content, const std::string& fill, double size,
                          const std::string& anchor, bool bold, const std::vector<std::string>& tags = {}) {
        ui_kit::ItemOptions options;
        options.text = content;
        options.fill = fill;
        options.anchor = anchor;
        options.font = font(size, bold);
        options.tags = tags;
        c.create_text(x, y, options);
    };
    const auto number = [&](double x, double y, double radius, std::int64_t shown, const std::string& fill,
                            const std::string& outline, const std::string& label) {
        ui_kit::ItemOptions ring;
        ring.fill = fill;
        ring.outline = outline;
        c.create_oval(x - radius, y - radius, x + radius, y + radius, ring);
        text(x, y, std::to_string(shown), label, 8, "center", true, {"sheet_number"});
    };

    const ChoiceSession& s = m_session;
    const AnswerSheetSummary summary = answer_sheet_summary(s.total_question_count(), s.items(), s.answers(), s.marks());
    rect(8, 3, 488, 26, m_colour("panel"));
    text(25, 7, answer_sheet_summary_text(summary), m_colour("text"), 10, "nw", true);

    if (is_office_suite_exam(s.subject_code(), &m_config)) {
        rect(8, 30, 745, 427, "#FFFFFF");
        const base::Value* stored = m_config.get("_mock_exam_answer_sheet_sections");
        base::Value sections = stored && stored->is_sequence() ? *stored : base::Value::list();
        // An empty stored list counts as no list, and the sections of the exam profile take its
        // place.
        if (sections.items().empty())
            sections = build_exam_profile(m_config).sections;
        // One height for each of six groups. The g < 6 test in the loop keeps the index inside
        // this array, so a seventh group is not drawn.
        const double title_y[] = {45, 108, 165, 222, 279, 336};
        const std::vector<AnswerSheetGroup> groups = wps_answer_sheet_groups(sections);
        for (std::size_t g = 0; g < groups.size() && g < 6; ++g) {
            text(20, title_y[g], groups[g].title, m_colour("text"), 10, "w", true);
            for (std::size_t j = 0; j < groups[g].numbers.size(); ++j) {
                const std::int64_t shown = groups[g].numbers[j];
                // Groups number from 1, the session from 0. A number beyond the session's items,
                // such as 21 with 20 items, has no answer or mark to ask for, so `choice` stops
                // both calls and the ring is filled as unanswered.
                const std::int64_t index = shown - 1;
                const bool choice = index >= 0 && index < s.item_count();
                const bool answered = choice && !s.answer_of(index).empty();
                const bool marked = choice && s.marked(index);
                // A mark outranks the other outlines. Without one, a number of the choice section
                // has the answered outline even while it is open; its fill tells whether it is
                // answered.
                const std::string outline = marked                         ? m_colour("marked")
                                            : shown <= s.choice_count()    ? m_colour("answered")
                                                                           : m_colour("border");
                number(27 + static_cast<double>(j) * 36, title_y[g] + 31, 11, shown,
                       answered ? m_colour("answered") : m_colour("unanswered"), outline,
                       answered ? m_colour("on_color") : m_colour("muted"));
            }
        }
    } else {
        // The catalogue paper lists the answered questions only, twenty to a row.
        int position = 0;
        for (std::int64_t index = 0; index < s.item_count(); ++index) {
            if (s.answer_of(index).empty())
                continue;
            // `position` counts drawn rings, not questions, so the list has no holes: the 22nd
            // answered question (position 21) goes to column 1 of row 1, at x = 60 and y = 127.
            const double x = 24 + (position % 20) * 36.0;
            const double y = 85 + (position / 20) * 42.0;
            number(x, y, 12, index + 1, m_colour("answered"), s.marked(index) ? m_colour("marked") : m_colour("answered"),
                   m_colour("on_color"));
            ++position;
        }
    }

    if (m_confirming) {
        const double offset = picture.isNull() ? h - 202.0 : h - (picture.height() - IMAGE_TOP_ROWS) - IMAGE_TOP_ROWS;
        const double y = IMAGE_TOP_ROWS + std::max(0.0, offset);
        rect(120, y, 625, y + 35, m_colour("panel"));
        const std::int64_t open = calculate_progress(s.items(), s.answers()).unanswered;
        text(376, y + 17, "有" + std::to_string(open) + "个选择题未作答，确认结束选择题部分？",
             m_colour("marked"), 15, "center", false);
        if (picture.isNull()) {
            // The two buttons of the picture's confirmation strip, drawn when the picture is not installed.
            rect(230, h - 48, 370, h - 14, m_colour("answered"));
            text(300, h - 31, "确认", m_colour("on_color"), 11, "center", true);
            rect(385, h - 48, 525, h - 14, m_colour("unanswered"), m_colour("border"));
            text(455, h - 31, "取消", m_colour("text"), 11, "center", true);
        }
    }
    commit_canvas_frame(c, old);
}

std::vector<std::string> ChoiceAnswerSheet::numbers_shown() const
{
    std::vector<std::string> shown;
    for (const int id : m_body->find_withtag("sheet_number"))
        shown.push_back(m_body->item(id)->options.text);
    return shown;
}

void ChoiceAnswerSheet::click_body(double x, double y)
{
    if (m_done)
        return;
    const int h = m_body->height();
    // The strip covers the lowest 61 rows, from y = 579 in a body 640 high. Its x ranges, 230 to
    // 370 and 385 to 525, must match the buttons as draw() paints them; a release between them
    // does nothing.
    if (m_confirming && y >= h - BUTTON_BAND) {
        if (x >= 230 && x <= 370)
            done(m_callbacks.on_finish);
        else if (x >= 385 && x <= 525)
            close_sheet();
        return;
    }
    if (y >= 65 && y <= 150 && x >= 6) {
        const std::int64_t column = static_cast<std::int64_t>((x - 6) / 36);
        const std::int64_t row = y < 106 ? 0 : 1;
        const std::int64_t index = row * 20 + column;
        // Twenty columns of 36 pixels end at x = 726 while the body is 753 wide. Without the
        // column test, a release at the right edge would count as the first number of the next
        // row.
        if (column < 20 && index < m_session.item_count()) {
            auto select = m_callbacks.on_select;
            done([select, index] {
                if (select)
                    select(index);
            });
        }
    }
}

void ChoiceAnswerSheet::close_sheet()
{
    done(m_callbacks.on_closed);
}

// Flags the sheet as finished before closing, so a second click or close request cannot run
// another callback. `then` can refer to a member of m_callbacks, and close() schedules this widget
// for deletion, so a copy is taken first. A direct call of QWidget::close() skips this method, and
// no callback runs.
void ChoiceAnswerSheet::done(const std::function<void()>& then)
{
    if (m_done)
        return;
    m_done = true;
    const std::function<void()> after = then;
    close();
    if (after)
        after();
}

bool ChoiceAnswerSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_body && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Maps x to the 753-wide design space; y passes unchanged. The max avoids a division by
        // zero when the body has no width.
        click_body(mouse->position().x() * CLIENT_W / std::max(1, m_body->width()), mouse->position().y());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zedo::mock_exam
