/*
 * Draws a rounded input field around a frameless QLineEdit and keeps the two in step. Pointer,
 * focus and state changes update a flag or the entry itself, then call redraw, which derives the
 * colours from that state and rebuilds the canvas items. redraw also hands its fill to
 * style_entry, so the entry's background matches the shape behind it. The entry is created first
 * in the constructor because the other methods work on it directly.
 */
#include "ui_kit/ui/login_field.h"

#include <QEvent>
#include <QLineEdit>

#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::ui_kit {

LoginField::LoginField(QWidget* parent, std::optional<char> mask, int height) : CanvasControl(parent)
{
    m_entry = new QLineEdit(this);
    m_entry->setFrame(false);
    m_entry->setFont(role_qfont("body_large"));
    // The application-wide field styling leaves this entry alone: the field draws its own ring.
    m_entry->setProperty("zedo_styled", true);
    if (mask) {
        m_entry->setEchoMode(QLineEdit::Password);
    }
    // style_entry reads this property back, so it has to be set before the first style_entry call
    // below; an empty string means no mask.
    m_entry->setProperty("zedo_mask", mask ? QString(QChar(*mask)) : QString());
    // The entry is a separate widget that receives its own focus and pointer events; the filter is
    // how the field learns of them.
    m_entry->installEventFilter(this);
    setCursor(Qt::IBeamCursor);
    setMinimumHeight(height);
    set_configured_size(200, height);
    style_entry(color("input_background"));
    redraw();
}

void LoginField::style_entry(const std::string& background)
{
    // redraw calls this on each hover and focus change, so an unchanged background skips
    // rebuilding and reparsing the style sheet. A change to another colour alone does not get past
    // this check.
    if (background == m_entry_background) {
        return;
    }
    m_entry_background = background;
    const QString mask = m_entry->property("zedo_mask").toString();
    // The mask goes into the sheet as a decimal code point: '*' becomes
    // "lineedit-password-character: 42;". Without a mask the fifth argument is empty and the rule
    // is left out.
    QString sheet = QString("QLineEdit { background: %1; color: %2; border: none; selection-background-color: %3;"
                            " selection-color: %4;%5 }")
                        .arg(QString::fromStdString(background), QString::fromStdString(color("text_primary")),
                             QString::fromStdString(color("primary")), QString::fromStdString(color("on_primary")),
                             mask.isEmpty() ? QString() : QString(" lineedit-password-character: %1;").arg(mask[0].unicode()));
    m_entry->setStyleSheet(sheet);
}

void LoginField::set_state(const std::string& state)
{
    m_entry->setEnabled(state != "disabled");
    redraw();
}

void LoginField::on_enter()
{
    set_hovered(true);
    redraw();
}

void LoginField::on_leave()
{
    set_hovered(false);
    redraw();
}

// A press on the rim around the entry lands on the field, so the focus is passed on; a disabled
// entry is left alone.
void LoginField::on_press()
{
    if (m_entry->isEnabled()) {
        m_entry->setFocus(Qt::MouseFocusReason);
    }
}

// Only observes the entry: the result comes from the base class, so the entry still handles its
// own events. Both the entry and the shell feed the same hover flag.
bool LoginField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_entry) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            m_focused = event->type() == QEvent::FocusIn;
            redraw();
            break;
        case QEvent::Enter:
        case QEvent::Leave:
            set_hovered(event->type() == QEvent::Enter);
            redraw();
            break;
        default:
            break;
        }
    }
    return CanvasControl::eventFilter(watched, event);
}

void LoginField::resizeEvent(QResizeEvent* event)
{
    place_entry();
    CanvasControl::resizeEvent(event);
}

// No layout manages the entry, so each resize places it by hand, 16 from the left and centred
// vertically. A 200 by 46 field gives an entry of 168 by 30 at (16, 8); the minimums 40 and 22
// keep the size positive in a very small field.
void LoginField::place_entry()
{
    const int entry_width = std::max(width() - 32, 40);
    const int entry_height = std::max(height() - 16, 22);
    m_entry->setGeometry(16, (height() - entry_height) / 2, entry_width, entry_height);
}

void LoginField::redraw()
{
    delete_items("all");
    const bool enabled = m_entry->isEnabled();
    std::string fill = color("input_background");
    std::string outline = color("border_control");
    // Disabled wins over focus, and focus over hover, so a focused field keeps its focus outline
    // while the pointer passes over it.
    if (!enabled) {
        fill = color("disabled_background");
    } else if (m_focused) {
        outline = color("border_focus");
    } else if (hovered()) {
        outline = color("border_hover");
    }
    style_entry(fill);
    const int width = draw_width();
    const int height = draw_height();
    double inset = 1;
    // The ring is a filled shape drawn first; the field then covers it from an inset of 3 instead
    // of 1, leaving a band of 3 visible around the edge. Drawn in the other order, the ring would
    // hide the field.
    if (m_focused && enabled) {
        ItemOptions ring;
        ring.fill = color("focus_ring");
        ring.tags = {"focus_ring"};
        rounded_rect(*this, 0, 0, width, height, 11, ring);
        inset = 3;
    }
    ItemOptions shape;
    shape.fill = fill;
    shape.outline = outline;
    shape.tags = {"field_shape"};
    rounded_rect(*this, inset, inset, width - inset, height - inset, 10, shape);
    update();
}

} // namespace zedo::ui_kit
