/*
 * Gives the application its fonts, palette and style sheet, and adds by event filters the feedback
 * that those cannot express. One filter on the application watches show events and passes text
 * fields and hand-cursor labels to the two styling functions, which install a further filter on
 * the widget itself. A dynamic property on each styled widget keeps repeated show events from
 * styling it twice. All the filters return false, so events still reach their widgets.
 */
#include "ui_kit/ui/product_theme.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QStyleFactory>

#include "ui_kit/ui/token_colors.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::ui_kit {

namespace {

constexpr int kRingOffset = 3;
constexpr const char* kRingName = "zedo_focus_ring";
constexpr const char* kStyledProperty = "zedo_styled";
constexpr const char* kThemeFilterName = "zedo_theme_filter";

// Returns true only on the first call for a widget and marks it in the same step. A widget gets a
// show event each time it reappears, so without the mark it would collect another ring or filter
// every time.
bool claim(QWidget* widget)
{
    if (widget->property(kStyledProperty).toBool()) {
        return false;
    }
    widget->setProperty(kStyledProperty, true);
    return true;
}

// Keeps a field's focus ring placed around it and shown only while it has the focus.
class FocusRingFilter : public QObject {
public:
    // The field is the QObject parent, so the filter is destroyed along with the field it watches.
    FocusRingFilter(QLineEdit* field, QFrame* ring) : QObject(field), m_field(field), m_ring(ring) {}

    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
            place();
            m_ring->show();
            break;
        case QEvent::FocusOut:
        // The ring is a sibling of the field, not a child, so hiding the field would leave the
        // ring on screen without this case.
        case QEvent::Hide:
            m_ring->hide();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            place();
            break;
        default:
            break;
        }
        return false;
    }

private:
    // Both geometries are in the coordinates of the shared parent, so no mapping is needed. A
    // field at (10, 10) of 100 × 20 gets a ring at (7, 7) of 106 × 26. Stacked under the field,
    // the filled frame shows only as a 3 px border.
    void place()
    {
        m_ring->setGeometry(m_field->geometry().adjusted(-kRingOffset, -kRingOffset, kRingOffset, kRingOffset));
        m_ring->stackUnder(m_field);
    }

    QLineEdit* m_field;
    QFrame* m_ring;
};

// Hover and press feedback of a link-like label; leaving restores the colours it had when it was styled.
class LinkFeedbackFilter : public QObject {
public:
    // The palette and the fill flag are copied here, before any feedback is painted, because
    // paint() changes both and a leave event has to put both back.
    explicit LinkFeedbackFilter(QLabel* label)
        : QObject(label), m_label(label), m_palette(label->palette()), m_fill(label->autoFillBackground())
    {
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Enter) {
            paint("hover_background", "primary_text");
        } else if (event->type() == QEvent::Leave) {
            m_label->setPalette(m_palette);
            m_label->setAutoFillBackground(m_fill);
        } else if (event->type() == QEvent::MouseButtonPress &&
                   static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // These colours stay until the pointer leaves or enters again, as a release has no
            // branch here.
            paint("selected_background", "primary_pressed");
        }
        return false;
    }

private:
    // Starts from the label's current palette so that the other colour roles are kept. A label
    // does not paint its Window colour by itself, so the background would not appear without the
    // automatic fill.
    void paint(const char* background, const char* text)
    {
        QPalette palette = m_label->palette();
        palette.setColor(QPalette::Window, token_qcolor(background));
        palette.setColor(QPalette::WindowText, token_qcolor(text));
        m_label->setPalette(palette);
        m_label->setAutoFillBackground(true);
    }

    QLabel* m_label;
    QPalette m_palette;
    bool m_fill;
};

// Styles each text field and link label the first time it is shown; other handlers keep running.
class ThemeShowFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* object, QEvent* event) override
    {
        // An application filter sees the events of every object in the GUI thread, so anything but
        // a show event is turned away before the casts.
        if (event->type() != QEvent::Show) {
            return false;
        }
        if (auto* field = qobject_cast<QLineEdit*>(object)) {
            style_text_field(field);
        } else if (auto* button = qobject_cast<QPushButton*>(object)) {
            // Buttons take the hand cursor unless their window chose another one.
            if (!button->testAttribute(Qt::WA_SetCursor)) {
                // Setting a cursor also sets WA_SetCursor, so the next show event of this button
                // finds the test false and leaves the cursor alone.
                button->setCursor(Qt::PointingHandCursor);
            }
        } else if (auto* label = qobject_cast<QLabel*>(object); label != nullptr &&
                                                                label->testAttribute(Qt::WA_SetCursor) &&
                                                                label->cursor().shape() == Qt::PointingHandCursor) {
            // The hand cursor is what marks a label as a link. A label that is given it only after
            // being shown is picked up at its next show event.
            style_link_label(label);
        }
        return false;
    }
};

QPalette product_palette()
{
    // Built on the palette in force, so roles not named below keep their present colours.
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, token_qcolor("app_background"));
    palette.setColor(QPalette::WindowText, token_qcolor("text_primary"));
    palette.setColor(QPalette::Base, token_qcolor("input_background"));
    palette.setColor(QPalette::Text, token_qcolor("ink"));
    palette.setColor(QPalette::Highlight, token_qcolor("dark"));
    palette.setColor(QPalette::HighlightedText, token_qcolor("on_primary"));
    palette.setColor(QPalette::Button, token_qcolor("card_background"));
    palette.setColor(QPalette::ButtonText, token_qcolor("text_primary"));
    // The setColor calls without a group write all groups, the disabled one included, so these two
    // lines must come after the general Text and ButtonText colours or they would be overwritten.
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, token_qcolor("text_disabled"));
    palette.setColor(QPalette::Disabled, QPalette::Text, token_qcolor("text_disabled"));
    palette.setColor(QPalette::PlaceholderText, token_qcolor("placeholder"));
    return palette;
}

QString product_style_sheet()
{
    // The first arg call fills %1 to %9 with nine values and the second fills %10 to %16 with
    // seven. Each call takes the lowest numbers still open, so a value added or removed in the
    // middle shifts all the colours after it. Append new ones at the end with the next number.
    return QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; selection-background-color: %4;"
                          " selection-color: %5; }"
                          "QLineEdit:hover { border-color: %6; }"
                          "QLineEdit:focus { border-color: %7; }"
                          "QPushButton:hover { background: %8; color: %9; }"
                          "QListView, QListWidget { background: %10; color: %2; }"
                          "QScrollBar { background: %11; border: none; }"
                          "QScrollBar::handle { background: %12; border: none; min-height: 20px; min-width: 20px; }"
                          "QScrollBar::handle:hover, QScrollBar::handle:pressed { background: %13; }"
                          "QComboBox { background: %1; color: %14; border: 1px solid %3; padding: 7px; }"
                          "QComboBox:hover { border-color: %6; }"
                          "QComboBox:focus { border-color: %7; }"
                          "QComboBox::drop-down { width: 14px; border: none; }"
                          "QComboBox:disabled { background: %15; color: %16; }")
        .arg(token_css("input_background"), token_css("ink"), token_css("border_control"), token_css("dark"), token_css("on_primary"),
             token_css("border_hover"), token_css("border_focus"), token_css("hover_background"), token_css("primary_text"))
        .arg(token_css("panel"), token_css("app_background"), token_css("scrollbar_thumb"), token_css("scrollbar_thumb_hover"),
             token_css("text_primary"), token_css("disabled_background"), token_css("text_disabled"));
}

} // namespace

void style_text_field(QLineEdit* field)
{
    // A field without a parent has no surface around it to hold a ring, so it gets none.
    if (!claim(field) || field->parentWidget() == nullptr) {
        return;
    }
    // A child widget is clipped to its parent's area, so a ring reaching outside the field has to
    // be a child of the field's parent, which then owns and deletes it.
    auto* ring = new QFrame(field->parentWidget());
    ring->setObjectName(kRingName);
    // The frame extends past the field, and without this it would take clicks meant for whatever
    // lies beneath that border.
    ring->setAttribute(Qt::WA_TransparentForMouseEvents);
    ring->setAutoFillBackground(true);
    QPalette palette = ring->palette();
    palette.setColor(QPalette::Window, token_qcolor("focus_ring"));
    ring->setPalette(palette);
    ring->hide();
    field->installEventFilter(new FocusRingFilter(field, ring));
    // A field that already has the focus will send no FocusIn to the new filter, so the ring is
    // placed and shown here.
    if (field->hasFocus()) {
        ring->setGeometry(field->geometry().adjusted(-kRingOffset, -kRingOffset, kRingOffset, kRingOffset));
        ring->stackUnder(field);
        ring->show();
    }
}

void style_link_label(QLabel* label)
{
    if (claim(label)) {
        label->installEventFilter(new LinkFeedbackFilter(label));
    }
}

void configure_product_theme(QApplication& application)
{
    configure_typography();
    QApplication::setFont(to_qfont(font_for("body")));
    if (QStyleFactory::keys().contains(QStringLiteral("Fusion"))) {
        QApplication::setStyle(QStringLiteral("Fusion"));
    }
    // Set after the style, since changing the style can replace the application palette.
    QApplication::setPalette(product_palette());
    application.setStyleSheet(product_style_sheet());
    // One styling handler for the whole run, even if the theme is applied again.
    if (application.findChild<QObject*>(kThemeFilterName, Qt::FindDirectChildrenOnly) == nullptr) {
        // The application owns the filter, and the object name is what lets a second call find it
        // and install no other.
        auto* filter = new ThemeShowFilter(&application);
        filter->setObjectName(kThemeFilterName);
        application.installEventFilter(filter);
    }
}

} // namespace zedo::ui_kit
