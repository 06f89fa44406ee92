#include "mock_exam/ui/choice_page.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

#include "mock_exam/controller_surface.h"
#include "mock_exam/exam_items.h"
#include "mock_exam/exam_start.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/record_access.h"
#include "mock_exam/reference_theme.h"
#include "mock_exam/ui/exam_paint.h"
#include "mock_exam/ui/exam_window_style.h"
#include "ui_kit/ui/canvas.h"
#include "ui_kit/ui_tokens.h"
#include "ui_kit/ui_typography.h"

namespace zedo::mock_exam {

namespace {

constexpr double DESIGN_W = 1920;
constexpr double DESIGN_H = 1080;
constexpr int STATUS_H = 40;
constexpr int RETRY_MS = 30000;

std::string design_text(const Value& map, const char* key, const char* fallback)
{
    const std::string text = mock_exam::member_text(records::map_or_empty(&map), key);
    return text.empty() ? fallback : text;
}

} // namespace

ChoiceExamPage::ChoiceExamPage(QWidget* parent, const Value& user, const Value& subject, Value& config,
                               const ExamRepository& repository, Callbacks callbacks, std::function<double()> now)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_config(config), m_repository(repository),
      m_user(user), m_subject(subject), m_callbacks(std::move(callbacks)), m_now(std::move(now))
{
    const std::string code = mock_exam::member_text(records::map_or_empty(&subject), "code");
    m_session = std::make_unique<ChoiceSession>(config, repository, code, user, m_now);
    m_theme = exam_theme_for_config(config);
    setWindowTitle(QString::fromStdString(design_text(subject, "name", "模拟考试") + " - 选择题"));
    m_canvas = new ui_kit::Canvas(this);
    m_canvas->set_background(colour("panel"));
    m_canvas->installEventFilter(this);
    m_question_canvas = new ui_kit::Canvas(this);
    m_question_canvas->set_background(colour("unanswered"));
    m_question_canvas->installEventFilter(this);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ChoiceExamPage::tick);
    resize(1280, 720);
    setWindowState(Qt::WindowFullScreen);
    schedule_tick(100);
}

ChoiceExamPage::~ChoiceExamPage() = default;

std::string ChoiceExamPage::colour(const std::string& role) const
{
    static const std::map<std::string, std::pair<const char*, const char*>> roles = {
        {"top_bar", {"top_dark_blue", "primary"}}, {"selected", {"selected", "primary"}},
        {"answered", {"answered", "primary"}},     {"marked", {"marked", "wrong"}},
        {"unanswered", {"white", "card_background"}}, {"panel", {"panel_gray", "secondary_background"}},
        {"text", {"text", "text_primary"}},        {"muted", {"muted_light", "text_secondary"}},
        {"border", {"border_blue_gray", "border_control"}}, {"on_color", {"white", "on_primary"}},
    };
    const auto& [reference, token] = roles.at(role);
    return m_theme ? reference_color(m_theme, reference) : ui_kit::color(token);
}

bool ChoiceExamPage::accepts_input() const
{
    if (m_session->locked() || m_closing)
        return false;
    return !(m_session->subject_code() == "66" && m_session->deadline_passed());
}

void ChoiceExamPage::schedule_tick(int ms)
{
    m_timer.start(ms);
}

void ChoiceExamPage::tick()
{
    if (m_closing || m_expired || m_session->locked())
        return;
    if (m_session->deadline_passed()) {
        m_expired = true;
        if (m_callbacks.on_exam_expired) {
            if (!m_callbacks.on_exam_expired()) {
                m_expired = false;
                schedule_tick(RETRY_MS);
                return;
            }
            if (m_session->subject_code() == "66")
                return;
            m_callbacks.on_exam_expired = {};
        } else {
            m_repository.mark_status(m_session->attempt_id(), "auto_submitted");
        }
        QMessageBox::information(this, "模拟考试", "考试时间已结束，系统已自动交卷。");
        return_home();
        return;
    }
    if (m_callbacks.on_tick)
        m_callbacks.on_tick();
    redraw();
    schedule_tick(500);
}

QPointF ChoiceExamPage::canvas_to_design(QPointF point) const
{
    const double width = std::max(1, m_canvas->width());
    const double height = std::max(1, m_canvas->height());
    const double sy = height / DESIGN_H;
    const double nav = std::max(1.0, 42 * sy);
    double y;
    if (point.y() < STATUS_H)
        y = point.y();
    else if (point.y() < STATUS_H + nav)
        y = 40 + (point.y() - STATUS_H) / nav * 42;
    else
        y = point.y() * DESIGN_H / height;
    return {point.x() * DESIGN_W / width, y};
}

QPoint ChoiceExamPage::design_to_canvas(double x, double y) const
{
    const double width = std::max(1, m_canvas->width());
    const double height = std::max(1, m_canvas->height());
    const double sy = height / DESIGN_H;
    double py;
    if (y < 40)
        py = y;
    else if (y < 82)
        py = STATUS_H + (y - 40) / 42 * std::max(1.0, 42 * sy);
    else
        py = y * height / DESIGN_H;
    return QPoint(static_cast<int>(std::lround(x * width / DESIGN_W)), static_cast<int>(std::lround(py)));
}

void ChoiceExamPage::click_design(double x, double y)
{
    if (!accepts_input())
        return;
    ChoiceSession& s = *m_session;
    if (y >= 0 && y <= 40) {
        if (x >= 1500 && x < 1625) {
            s.toggle_mark();
        } else if (x >= 1820) {
            const std::int64_t unanswered = calculate_progress(s.items(), s.answers()).unanswered;
            const bool confirmed =
                m_callbacks.confirm_finish
                    ? m_callbacks.confirm_finish(unanswered)
                    : QMessageBox::question(this, "", QString::fromStdString("有" + std::to_string(unanswered) +
                                                                             "个选择题未作答，确认结束选择题部分？")) ==
                          QMessageBox::Yes;
            if (confirmed)
                finish_choice_section();
            return;
        }
    } else if (y >= 1030 && y <= 1080) {
        const std::int64_t page_start = s.current_index() / 40 * 40;
        if (x >= 0 && x <= 1460) {
            const std::int64_t index = page_start + static_cast<std::int64_t>(x / 36);
            if (index < std::min(s.choice_count(), s.item_count()))
                s.go_to(index);
        } else if (x >= 1815) {
            s.next();
        } else if (x >= 1715) {
            s.previous();
        }
    } else if (y >= 40 && y <= 82) {
        if (x < 96)
            s.previous();
        else if (x < 195)
            s.next();
    }
    if (!m_closing)
        redraw();
}

void ChoiceExamPage::click_question(double y)
{
    if (!accepts_input())
        return;
    for (const OptionRow& row : m_rows)
        if (y >= row.top && y <= row.bottom) {
            m_session->choose(row.key);
            redraw();
            return;
        }
}

std::optional<QPoint> ChoiceExamPage::option_point(const std::string& key) const
{
    for (const OptionRow& row : m_rows)
        if (row.key == key)
            return QPoint(40, static_cast<int>((row.top + row.bottom) / 2));
    return std::nullopt;
}

void ChoiceExamPage::finish_choice_section()
{
    if (m_closing)
        return;
    m_session->finish_section();
    m_closing = true;
    m_timer.stop();
    m_callbacks.on_exam_expired = {};
    auto finished = std::move(m_callbacks.on_choice_finished);
    hide();
    deleteLater();
    if (finished)
        finished();
}

void ChoiceExamPage::return_home()
{
    if (m_closing)
        return;
    m_closing = true;
    m_timer.stop();
    m_session->save_position();
    hide();
    deleteLater();
    if (m_callbacks.on_home)
        m_callbacks.on_home();
    else if (parentWidget()) {
        parentWidget()->show();
        parentWidget()->raise();
    }
}

void ChoiceExamPage::layout_question_canvas()
{
    const double sy = std::max(1, height()) / DESIGN_H;
    const int top = STATUS_H + static_cast<int>(std::max(1.0, 42 * sy));
    const int bottom = height() - static_cast<int>(46 * sy);
    m_canvas->setGeometry(0, 0, width(), height());
    m_question_canvas->setGeometry(0, top, width(), std::max(1, bottom - top));
    m_question_canvas->raise();
}

void ChoiceExamPage::redraw()
{
    layout_question_canvas();
    draw_bands();
    draw_question();
}

void ChoiceExamPage::draw_bands()
{
    ui_kit::Canvas& c = *m_canvas;
    const auto old = begin_canvas_frame(c);
    const ChoiceSession& s = *m_session;
    const double w = std::max(1, c.width());
    const double h = std::max(1, c.height());
    const double sx = w / DESIGN_W;
    const double sy = h / DESIGN_H;
    const double scale = std::min(sx, sy);
    const auto rect = [&](double x1, double y1, double x2, double y2, const std::string& fill,
                          const std::string& outline = {}, double width = 1) {
        ui_kit::ItemOptions options;
        options.fill = fill;
        options.outline = outline;
        options.width = width;
        return c.create_rectangle(x1, y1, x2, y2, options);
    };
    const auto text = [&](double x, double y, const std::string& content, const std::string& fill, double size,
                          const std::string& anchor = "center", bool bold = false) {
        ui_kit::ItemOptions options;
        options.text = content;
        options.fill = fill;
        options.anchor = anchor;
        options.font = ui_kit::exam_canvas_font(size, scale, bold ? "bold" : "normal");
        return c.create_text(x, y, options);
    };
    // Status bar and navigation band.
    rect(0, 0, w, STATUS_H, colour("top_bar"));
    const double nav_bottom = STATUS_H + std::max(1.0, 42 * sy);
    rect(0, STATUS_H, w, nav_bottom, colour("panel"));
    text(48 * sx, (STATUS_H + nav_bottom) / 2, "上一题", colour("text"), 11);
    text(145 * sx, (STATUS_H + nav_bottom) / 2, "下一题", colour("text"), 11);
    const bool office = is_office_suite_exam(s.subject_code(), &m_config);
    text(105 * sx, 20, design_text(m_subject, "name", office ? "一级计算机基础及WPS Office应用" : "模拟考试"),
         colour("on_color"), 11, "w");
    std::string admission = mock_exam::member_text(m_config, "_mock_exam_admission_no");
    if (admission.empty())
        admission = "1163386350592016";
    text(850 * sx, 20, "考生：" + candidate_name(m_user) + "   准考证号：" + admission, colour("on_color"), 10, "w");
    const bool marked = s.marked(s.current_index());
    rect(1500 * sx, 0, 1625 * sx, STATUS_H, marked ? colour("marked") : colour("top_bar"), colour("border"));
    text(1562 * sx, 20, marked ? "取消标记" : "标记", colour("on_color"), 10, "center", true);
    text(1672 * sx, 20, "答题卡", colour("on_color"), 10);
    text(1767 * sx, 20, clock_text(s.remaining_seconds()), colour("on_color"), 18);
    text(1870 * sx, 20, "交卷", colour("on_color"), 10, "center", true);
    // Bottom band with the numbers of the page that holds the current question.
    const double band_top = h - 46 * sy;
    rect(0, band_top, w, h, colour("panel"));
    text(1765 * sx, (band_top + h) / 2, "上一题", colour("text"), 10);
    text(1867 * sx, (band_top + h) / 2, "下一题", colour("text"), 10);
    const std::int64_t page_start = s.current_index() / 40 * 40;
    const std::int64_t shown = std::min<std::int64_t>(40, std::min(s.choice_count(), s.item_count()) - page_start);
    for (std::int64_t i = 0; i < shown; ++i) {
        const std::int64_t index = page_start + i;
        const bool answered = !s.answer_of(index).empty();
        const double radius = std::max(7.0, (index == s.current_index() ? 17 : 12) * scale);
        const double cx = (18 + static_cast<double>(i) * 36.2) * sx;
        const double cy = 1055 * sy;
        ui_kit::ItemOptions circle;
        circle.fill = answered ? colour("answered") : colour("unanswered");
        circle.outline = s.marked(index) ? colour("marked") : answered ? colour("answered") : colour("border");
        circle.width = std::max(1.0, 2 * scale);
        circle.tags = {"number"};
        c.create_oval(cx - radius, cy - radius, cx + radius, cy + radius, circle);
        text(cx, cy, std::to_string(index + 1), answered ? colour("on_color") : colour("text"), 10);
    }
    commit_canvas_frame(c, old);
}

void ChoiceExamPage::draw_question()
{
    ui_kit::Canvas& c = *m_question_canvas;
    const auto old = begin_canvas_frame(c);
    const ChoiceSession& s = *m_session;
    const Value& item = s.current_item();
    const double scale = std::min(std::max(1, m_canvas->width()) / DESIGN_W, std::max(1, m_canvas->height()) / DESIGN_H);
    const double pad_x = std::max(18.0, 29 * scale);
    const double badge_y = std::max(24.0, 33 * scale);
    const double radius = std::max(12.0, 17 * scale);
    const std::string answer = s.answer_of(s.current_index());
    ui_kit::ItemOptions badge;
    badge.fill = answer.empty() ? colour("unanswered") : colour("answered");
    badge.outline = colour("border");
    c.create_oval(pad_x - radius, badge_y - radius, pad_x + radius, badge_y + radius, badge);
    ui_kit::ItemOptions number;
    number.text = std::to_string(s.current_index() + 1);
    number.fill = answer.empty() ? colour("text") : colour("on_color");
    number.font = ui_kit::exam_canvas_font(12, scale);
    c.create_text(pad_x, badge_y, number);

    const double text_x = pad_x + radius + std::max(12.0, 8 * scale);
    const int wrap = std::max(120, static_cast<int>(c.width() - text_x - std::max(24.0, 40 * scale)));
    const ui_kit::FontSpec title_font = ui_kit::exam_canvas_font(16, scale);
    double y = std::max(12.0, 22 * scale);
    const double line_height = title_font.size * 1.6 + 4;
    for (const std::string& line : wrap_text(mock_exam::member_text(item, "title"), wrap, title_font.size)) {
        ui_kit::ItemOptions options;
        options.text = line;
        options.fill = ui_kit::question_text_color(colour("text"));
        options.font = title_font;
        options.anchor = "nw";
        c.create_text(text_x, y, options);
        y += line_height;
    }
    double top = std::max(badge_y + radius + 22, y + std::max(22.0, 28 * scale));
    m_rows.clear();
    const ui_kit::FontSpec option_font = ui_kit::exam_canvas_font(14, scale);
    const double row_height = std::max(std::max(32.0, 38 * scale), option_font.size * 1.6 + std::max(10.0, 12 * scale));
    for (const Value& option : item.get("options")->items()) {
        const std::string key = option.items().at(0).as_text();
        const std::string label = "（" + key + "）" + option.items().at(1).as_text();
        const double dot_y = top + std::min(row_height / 2, std::max(12.0, 16 * scale));
        const double r = std::max(7.0, 9 * scale);
        ui_kit::ItemOptions ring;
        ring.outline = colour("border");
        ring.fill = colour("unanswered");
        c.create_oval(pad_x - r, dot_y - r, pad_x + r, dot_y + r, ring);
        if (key == answer) {
            const double d = std::max(3.0, 5 * scale);
            ui_kit::ItemOptions dot;
            dot.fill = colour("selected");
            dot.tags = {"chosen"};
            c.create_oval(pad_x - d, dot_y - d, pad_x + d, dot_y + d, dot);
        }
        ui_kit::ItemOptions options;
        options.text = label;
        options.fill = ui_kit::question_text_color(colour("text"));
        options.font = option_font;
        options.anchor = "w";
        c.create_text(pad_x + std::max(24.0, 23 * scale), dot_y, options);
        m_rows.push_back({key, top, top + row_height});
        top += row_height + std::max(18.0, 22 * scale);
    }
    commit_canvas_frame(c, old);
}

bool ChoiceExamPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (watched == m_canvas) {
            const QPointF design = canvas_to_design(mouse->position());
            click_design(design.x(), design.y());
            return true;
        }
        if (watched == m_question_canvas) {
            click_question(mouse->position().y());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ChoiceExamPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    redraw();
}

void ChoiceExamPage::keyPressEvent(QKeyEvent* event)
{
    // The keyboard is locked while the choice section runs: the candidate answers with the mouse only.
    event->accept();
}

void ChoiceExamPage::closeEvent(QCloseEvent* event)
{
    if (!m_closing) {
        event->ignore();
        raise();
        activateWindow();
        return;
    }
    QWidget::closeEvent(event);
}

} // namespace zedo::mock_exam
