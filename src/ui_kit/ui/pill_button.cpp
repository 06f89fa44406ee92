/*
 * Paints a push button on a canvas and turns a press followed by a release into one run of its
 * command. The pointer handlers change the fill and scale, directly or through animations whose
 * frames store a value and call redraw; redraw rebuilds the items from the members and draws
 * either a caption or a spinner. The spinner keeps itself going, as each drawing arms a timer that
 * calls redraw again. Disabled, loading and m_command_pending block presses and releases, so a
 * handler added here needs the same checks.
 */
#include "ui_kit/ui/pill_button.h"

#include <QFontMetrics>
#include <QLoggingCategory>
#include <algorithm>
#include <exception>

#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui_motion.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::ui_kit {
namespace {

constexpr double kCornerRadius = 9;
constexpr int kSpinnerRadius = 8;

// An empty colour option means the named token is used.
std::string or_token(const std::string& given, const char* token)
{
    return given.empty() ? color(token) : given;
}

// The largest size from 13 down to 8 at which every line fits, or 0 when none does.
int fitting_size(const QStringList& lines, const FontSpec& role, int available_width, int available_height)
{
    for (int size = 13; size >= 8; --size) {
        const QFontMetrics metrics(to_qfont(FontSpec{role.family, -size, role.weight}));
        int widest = 0;
        for (const QString& line : lines) {
            widest = std::max(widest, metrics.horizontalAdvance(line));
        }
        // The widest line decides the width, while the height is the line count times the font
        // height, so two lines need twice the room.
        if (widest <= available_width && lines.size() * metrics.height() <= available_height) {
            return size;
        }
    }
    return 0;
}

} // namespace

CaptionFit fit_button_caption(const std::string& caption, int width, int height)
{
    const FontSpec role = font_for("button");
    // Leaves a margin of 4 at each side and 3 above and below: a 168 by 44 button offers 160 by
    // 38. The minimum of 1 keeps the room positive for tiny buttons.
    const int available_width = std::max(width - 8, 1);
    const int available_height = std::max(height - 6, 1);
    const QString text = QString::fromStdString(caption);
    // Splitting by code points rather than QChar units keeps a surrogate pair from being cut in
    // half.
    const QList<uint> code_points = text.toUcs4();
    const bool has_blank = std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });

    CaptionFit best{caption, fitting_size({text}, role, available_width, available_height)};
    if (!has_blank && code_points.size() > 2) {
        // Rounding up gives the odd character to the top line: 5 characters split into 3 and 2.
        const qsizetype first = (code_points.size() + 1) / 2;
        const QString top = QString::fromUcs4(reinterpret_cast<const char32_t*>(code_points.constData()), first);
        const QString bottom = QString::fromUcs4(
            reinterpret_cast<const char32_t*>(code_points.constData()) + first, code_points.size() - first);
        const int split_size = fitting_size({top, bottom}, role, available_width, available_height);
        // The split has to be strictly larger. One line at 9 loses to two lines at 12, but if both
        // fit at 13 the caption stays on one line.
        if (split_size > best.size_px) {
            best = {(top + '\n' + bottom).toStdString(), split_size};
        }
    }
    if (best.size_px == 0) {
        return {caption, 8};
    }
    return best;
}

PillButton::PillButton(QWidget* parent, std::string text, std::function<void()> command, PillButtonOptions options)
    : CanvasControl(parent), m_text(std::move(text)), m_command(std::move(command)), m_options(std::move(options))
{
    // Tokens are resolved once here, so the handlers can use the option colours without checking
    // for empty ones.
    m_options.fill = or_token(m_options.fill, "dark");
    m_options.hover_fill = or_token(m_options.hover_fill, "dark_hover");
    m_options.active_fill = or_token(m_options.active_fill, "primary_pressed");
    m_options.text_color = or_token(m_options.text_color, "on_primary");
    // The fill must be set before the redraw below, which paints m_current_fill as it is.
    m_current_fill = m_options.disabled ? color("disabled_background") : m_options.fill;
    setFocusPolicy(Qt::TabFocus);
    setCursor(m_options.disabled ? Qt::ForbiddenCursor : Qt::PointingHandCursor);
    setFixedSize(m_options.width, m_options.height);
    set_configured_size(m_options.width, m_options.height);
    redraw();
}

void PillButton::set_size(int width, std::optional<int> height)
{
    m_options.width = width;
    if (height) {
        m_options.height = *height;
    }
    setFixedSize(m_options.width, m_options.height);
    set_configured_size(m_options.width, m_options.height);
    redraw();
}

void PillButton::set_disabled(bool flag)
{
    m_options.disabled = flag;
    setCursor(flag ? Qt::ForbiddenCursor : Qt::PointingHandCursor);
    set_hovered(false);
    set_pressed(false);
    // Pending frames are cancelled before the fill and scale are set; otherwise a late one would
    // write its old value over them. A button enabled again starts at its normal fill, even with
    // the pointer on it.
    cancel_animation(m_color_animation);
    cancel_animation(m_scale_animation);
    m_current_fill = flag ? color("disabled_background") : m_options.fill;
    m_scale = 1.0;
    redraw();
}

void PillButton::set_text(const std::string& text)
{
    m_text = text;
    redraw();
}

// Turning it on needs no timer here: redraw draws the first arc and schedules the next. The step
// is not reset, so a later spinner goes on from where the last one stopped.
void PillButton::set_loading(bool flag)
{
    m_loading = flag;
    if (!flag && m_spinner_timer) {
        m_spinner_timer->stop();
        m_spinner_timer->deleteLater();
    }
    redraw();
}

void PillButton::animate_fill_to(const std::string& target)
{
    cancel_animation(m_color_animation);
    // Starts from the colour on screen, not from the normal fill, so a hover interrupted halfway
    // fades back without a jump.
    m_color_animation = animate_color(this, m_current_fill, target, "fast", [this](const std::string& colour) {
        m_current_fill = colour;
        redraw();
    });
}

void PillButton::on_enter()
{
    if (m_options.disabled) {
        return;
    }
    set_hovered(true);
    animate_fill_to(m_options.hover_fill);
}

void PillButton::on_leave()
{
    if (m_options.disabled) {
        return;
    }
    set_hovered(false);
    // Clearing the press is what makes a release outside the button do nothing, since on_release
    // requires pressed().
    set_pressed(false);
    cancel_animation(m_scale_animation);
    m_scale = 1.0;
    animate_fill_to(m_options.fill);
}

void PillButton::on_press()
{
    // Checked again in on_release, because any of these can change between the press and the
    // release.
    if (m_options.disabled || m_loading || m_command_pending) {
        return;
    }
    set_pressed(true);
    cancel_animation(m_color_animation);
    m_current_fill = m_options.active_fill;
    m_scale = interaction_scale("button", true);
    redraw();
}

void PillButton::on_release()
{
    if (m_options.disabled || m_loading || !pressed() || m_command_pending) {
        return;
    }
    set_pressed(false);
    cancel_animation(m_color_animation);
    m_current_fill = hovered() ? m_options.hover_fill : m_options.fill;
    cancel_animation(m_scale_animation);
    // The final true marks the scale as spatial, so with spatial motion off it goes straight to
    // 1.0.
    m_scale_animation = animate_value(
        this, m_scale, 1.0, "instant",
        [this](double value) {
            m_scale = value;
            redraw();
        },
        "standard", 6, std::nullopt, true);
    redraw();
    // The command comes last, when the button's own state is settled, as it may take long or call
    // back into this button.
    run_command();
}

void PillButton::run_command()
{
    // Set before the command, so clicks handled by an event loop inside it, such as that of a
    // dialog, are turned away by on_press and on_release.
    m_command_pending = true;
    try {
        if (m_command) {
            m_command();
        }
    } catch (const std::exception& error) {
        // The event loop must not see the error; it is reported like any error of a user-interface callback.
        qWarning("PillButton command failed: %s", error.what());
    } catch (...) {
        qWarning("PillButton command failed");
    }
    // The flag stays set until the event loop is idle again, so a click queued meanwhile does nothing.
    QTimer::singleShot(0, this, [this]() { m_command_pending = false; });
}

void PillButton::redraw()
{
    // Any redraw may come between two spinner steps, so the pending timer is dropped first;
    // draw_spinner then arms a new one, and no two chains run side by side.
    if (m_spinner_timer) {
        m_spinner_timer->stop();
        m_spinner_timer->deleteLater();
    }
    delete_items("all");
    const int width = draw_width();
    const int height = draw_height();
    ItemOptions shape;
    shape.fill = m_current_fill;
    shape.outline = m_options.outline;
    shape.width = m_options.outline_width;
    draw_button_shape(m_scale, shape, kCornerRadius);
    if (m_loading) {
        draw_spinner(width, height);
    } else {
        draw_caption(width, height);
    }
    update();
}

void PillButton::draw_spinner(int width, int height)
{
    const int cx = width / 2;
    const int cy = height / 2;
    ItemOptions arc;
    arc.outline = color("on_primary");
    arc.width = 2;
    // Eight steps of 45 degrees make a full turn: step 3 starts at 135, and step 7 is followed by
    // 0. The arc covers 255 degrees and leaves a gap of 105.
    arc.start = m_spinner_step * 45;
    arc.extent = 255;
    arc.tags = {"spinner"};
    create_arc(cx - kSpinnerRadius, cy - kSpinnerRadius, cx + kSpinnerRadius, cy + kSpinnerRadius, arc);
    // The step advances with each drawing, so a redraw for another reason, such as a hover frame,
    // also turns the spinner.
    m_spinner_step = (m_spinner_step + 1) % 8;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, timer]() {
        timer->deleteLater();
        redraw();
    });
    timer->start(motion_duration("instant"));
    m_spinner_timer = timer;
}

void PillButton::draw_caption(int width, int height)
{
    const CaptionFit fit = fit_button_caption(m_text, width, height);
    const FontSpec role = font_for("button");
    const FontSpec font{role.family, -fit.size_px, role.weight};
    const std::string colour = m_options.disabled ? color("text_disabled") : m_options.text_color;
    const QStringList lines = QString::fromStdString(fit.text).split('\n');
    const int line_height = font_line_height(font);
    // Centres the block of lines, with a single line moved down by 1. At height 44 and line height
    // 15, two lines start at 7 and are centred at 14.5 and 29.5; one line starts at 15.5 and is
    // centred at 23.
    const double top = height / 2 - lines.size() * line_height / 2.0 + (lines.size() == 1 ? 1 : 0);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        create_text(width / 2, top + line_height * (i + 0.5),
                    text_options(lines[i].toStdString(), font, colour, "center", {"caption"}));
    }
}

} // namespace zedo::ui_kit
