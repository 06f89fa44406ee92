/*
 * Inspects live Qt windows for things a student would stumble over and collects them as text. A
 * Looker takes one window: title and placement come first, then the window and its shown
 * descendants go through look(), which picks the checks by widget type; those checks share words()
 * for stray English, reachable() for clipping and fault() for recording. StudentWalk lets pending
 * events run, repeats this for the windows of a step and gathers the faults until clean() turns
 * them into one test result. contrast() and legible_share() stand apart and work on colours and
 * pixels.
 */
#include "support/student_view.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTreeView>

#include <algorithm>
#include <cmath>

#include "student_words.h"
#include "ui_kit/ui/canvas.h"
#include "ui_kit/ui/canvas_control.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui_typography.h"
#include "ui_kit/ui/wrap_label.h"

namespace zedo::testing {

namespace {

// The single character U+2026; a text ending in three typed full stops does not count as elided.
const QChar ELLIPSIS(0x2026);

// What a button or label shows: mnemonics ("&Y") are not drawn, a doubled "&&" is one.
QString shown_text(QString text)
{
    // The doubled ampersand is parked as a control character so that the removal on the next line
    // cannot take it: "A && &B" loses only the mnemonic mark and ends as "A & B".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

std::string quoted(const QString& text)
{
    // simplified() folds line breaks and runs of spaces into single spaces, which keeps a fault on
    // one line. A text of 40 characters stays whole, one of 41 becomes 40 and an ellipsis.
    QString shown = text.simplified();
    if (shown.size() > 40)
        shown = shown.left(40) + ELLIPSIS;
    return "\"" + shown.toStdString() + "\"";
}

std::string name_of(const QWidget* widget, const QString& text = {})
{
    // Builds names such as QPushButton#ok "Save"; the object name and the text are left out when
    // empty.
    std::string name = widget->metaObject()->className();
    if (!widget->objectName().isEmpty())
        name += "#" + widget->objectName().toStdString();
    if (!text.isEmpty())
        name += " " + quoted(text);
    return name;
}

// A text cut with "…" that keeps the whole in its tooltip.
bool elided_with_tooltip(const QString& text, const QString& tooltip)
{
    // A tooltip that ends in an ellipsis is no excuse, since it would be cut as well and the whole
    // text could be read nowhere.
    return text.endsWith(ELLIPSIS) && !tooltip.isEmpty() && !tooltip.endsWith(ELLIPSIS);
}

// One look at one window. It borrows both the window and the word list, so they must outlive it,
// and the faults pile up in m_faults, so each look takes a fresh object.
class Looker {
public:
    Looker(QWidget* window, const std::vector<std::string>& allowed) : m_window(window), m_allowed(allowed) {}

    std::vector<LookFault> run()
    {
        // The title is checked here because no descendant widget carries it.
        words(m_window, m_window->windowTitle(), "its title");
        placement();
        // findChildren() descends to all depths but leaves out the window itself, which may be a
        // label or canvas of its own; hence the prepend.
        QList<QWidget*> widgets = m_window->findChildren<QWidget*>();
        widgets.prepend(m_window);
        for (QWidget* widget : widgets) {
            // A widget scrolled out of its area still counts: the student must be able to scroll to it.
            if (widget != m_window &&
                (!widget->isVisibleTo(m_window) || (widget->visibleRegion().isEmpty() && !in_scrolled_area(widget))))
                continue;
            if (widget->window() != m_window)
                continue; // a window of its own is looked at by itself
            look(widget);
        }
        return m_faults;
    }

private:
    // `text` only helps to recognise the widget in the report; callers pass an empty one when
    // there is nothing to quote.
    void fault(const QWidget* widget, const QString& text, const std::string& what)
    {
        m_faults.push_back({m_window->windowTitle().toStdString(), name_of(widget, text), what});
    }

    // Records at most one fault for a text, with all the words found in it, as in "English in its
    // label: Save, Exit". `code` switches the check off for text shown in a code font.
    void words(const QWidget* widget, const QString& text, const std::string& where, bool code = false)
    {
        if (code || text.isEmpty())
            return;
        const std::vector<std::string> found = student_words::english_words(text.toStdString(), m_allowed);
        if (!found.empty()) {
            std::string list;
            for (const std::string& word : found)
                list += (list.empty() ? "" : ", ") + word;
            fault(widget, text, "English in " + where + ": " + list);
        }
    }

    // Code and captured output are shown in the interface's code font (or another fixed-pitch one) and are
    // not read as words.
    static bool in_scrolled_area(const QWidget* widget)
    {
        // The search starts at the parent, so a scroll area does not count as lying in itself,
        // only in another one around it.
        for (const QWidget* parent = widget->parentWidget(); parent != nullptr; parent = parent->parentWidget())
            if (qobject_cast<const QAbstractScrollArea*>(parent) != nullptr)
                return true;
        return false;
    }

    static bool fixed_pitch(const QFont& font)
    {
        // QFontInfo describes the font found after matching, which may be a proportional
        // substitute where the code font is not installed; comparing the requested family still
        // recognises code there.
        return QFontInfo(font).fixedPitch() || font.family() == QString::fromStdString(ui_kit::font_for("code").family);
    }

    // The window on its screen: inside it when it fits, else at its origin (what centring on the screen does).
    void placement()
    {
        // A widget that is not a window has a position relative to its parent, so comparing it
        // with the screen would mean nothing.
        const QScreen* screen = m_window->screen();
        if (screen == nullptr || !m_window->isWindow())
            return;
        const QRect area = screen->geometry();
        // The frame includes the title bar and borders. On a 1920x1080 screen an 800x600 frame at
        // x 1200 would end at 2000 and is a fault; a frame 2000 wide passes only with its corner
        // on the screen's corner.
        const QRect frame = m_window->frameGeometry();
        if (frame.width() <= area.width() && frame.height() <= area.height()) {
            if (!area.contains(frame))
                fault(m_window, {}, "lies partly off its screen: " + rect_text(frame) + " on " + rect_text(area));
        } else if (frame.topLeft() != area.topLeft()) {
            fault(m_window, {}, "is larger than its screen and not at its origin: " + rect_text(frame));
        }
    }

    // Width, height, x and y in the form 800x600+10+20; a negative offset keeps its sign after the
    // plus, as in +-5.
    static std::string rect_text(const QRect& r)
    {
        return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+" +
               std::to_string(r.y());
    }

    // The widget's rectangle in the window, and whether every ancestor up to the window shows all of it; inside
    // a scrolled area only sideways cutting counts (scrolling down is how a student reaches the rest).
    void reachable(QWidget* widget, const QString& text)
    {
        // All rectangles are mapped to window coordinates, so ancestors at different depths can be
        // compared directly.
        const QRect own(widget->mapTo(m_window, QPoint(0, 0)), widget->size());
        // Once set, this stays set for the ancestors further out: a widget below the fold of a
        // scroll area also lies below the edges of whatever holds that area, and scrolling brings
        // it back.
        bool scrolled = false;
        for (QWidget* parent = widget->parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
            const QRect shown(parent->mapTo(m_window, QPoint(0, 0)), parent->size());
            const auto* area = qobject_cast<QAbstractScrollArea*>(parent);
            // The viewport is the direct child of the scroll area that clips the content, so a
            // sideways cut there is reported as sideways scrolling and a cut by another ancestor
            // as plain clipping.
            const bool is_viewport = parent->parentWidget() != nullptr &&
                                     qobject_cast<QAbstractScrollArea*>(parent->parentWidget()) != nullptr &&
                                     qobject_cast<QAbstractScrollArea*>(parent->parentWidget())->viewport() == parent;
            if (is_viewport || area != nullptr)
                scrolled = true;
            const bool sideways = own.left() < shown.left() || own.right() > shown.right();
            const bool upright = own.top() < shown.top() || own.bottom() > shown.bottom();
            // A button 100 wide at x 350 in a viewport 400 wide ends at 449, past 399, and is a
            // fault; the same overrun downwards is accepted there.
            if (sideways || (upright && !scrolled)) {
                fault(widget, text,
                      std::string(sideways && is_viewport ? "needs sideways scrolling to be reached"
                                                          : "is cut off by its parent ") +
                          name_of(parent) + " " + rect_text(own) + " in " + rect_text(shown));
                // Only the nearest ancestor that cuts the widget is reported; those further out
                // would mostly repeat the same fault.
                return;
            }
            // mapTo() needs an ancestor of the mapped widget as its target, so the walk must not
            // go past the window.
            if (parent == m_window)
                break;
        }
    }

    // The first chain takes the first type that matches. The separate tests after it also run for
    // each widget, because a QHeaderView is a QAbstractItemView too and passes through both of the
    // last two.
    void look(QWidget* widget)
    {
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            look_button(button);
        else if (auto* label = qobject_cast<QLabel*>(widget))
            look_label(label);
        else if (auto* canvas = dynamic_cast<ui_kit::Canvas*>(widget))
            look_canvas(canvas);
        else if (auto* tabs = qobject_cast<QTabBar*>(widget))
            look_tabs(tabs);
        else if (auto* combo = qobject_cast<QComboBox*>(widget))
            words(combo, combo->currentText(), "its choice");
        else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            reachable(edit, edit->placeholderText()); // a field to type in must be reachable as a button is
            words(edit, edit->placeholderText(), "its placeholder");
        }
        // Only read-only editors are read as words: in an editable one the text may be the
        // student's own input. The same holds for line edits, where just the placeholder is
        // checked.
        if (auto* text = qobject_cast<QTextEdit*>(widget); text != nullptr && text->isReadOnly())
            words(text, text->toPlainText(), "its text", fixed_pitch(text->font()));
        if (auto* plain = qobject_cast<QPlainTextEdit*>(widget); plain != nullptr && plain->isReadOnly())
            words(plain, plain->toPlainText(), "its text", fixed_pitch(plain->font()));
        if (auto* view = qobject_cast<QAbstractItemView*>(widget))
            look_items(view);
        if (auto* header = qobject_cast<QHeaderView*>(widget))
            look_header(header);
    }

    void look_button(QAbstractButton* button)
    {
        const QString text = shown_text(button->text());
        reachable(button, text);
        // A button without text passes only with both an icon and a tooltip to explain it.
        // Otherwise the look ends here, as there is no text to measure.
        if (text.trimmed().isEmpty() && (button->icon().isNull() || button->toolTip().isEmpty())) {
            fault(button, {}, "is a button without a label");
            return;
        }
        words(button, text, "its label");
        if (elided_with_tooltip(text, button->toolTip()))
            return;
        // Works out the width left for the text. A check box 100 wide with an icon 16 wide leaves
        // 100 - 4 - 22 - 20 = 54, so a label of 54 still passes and one of 55 is a fault.
        int room = button->width() - 4;
        if (qobject_cast<QCheckBox*>(button) != nullptr || qobject_cast<QRadioButton*>(button) != nullptr)
            room -= 22;
        if (!button->icon().isNull())
            room -= button->iconSize().width() + 4;
        const int advance = QFontMetrics(button->font()).horizontalAdvance(text);
        if (advance > room)
            fault(button, text,
                  "label wider than its button (" + std::to_string(advance) + " > " + std::to_string(room) + ")");
    }

    void look_label(QLabel* label)
    {
        const QString text = label->text();
        // A label that shows a picture has no text to measure.
        if (text.isEmpty() || !label->pixmap().isNull())
            return;
        // In AutoText mode QLabel itself decides by mightBeRichText(), so the same call is used
        // here to treat the text as the label does.
        const bool rich = label->textFormat() == Qt::RichText ||
                          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        if (rich) {
            // Going through a document strips the markup, whose tag names would otherwise be read
            // as English words. Rich text is checked for words only, not for its size.
            QTextDocument document;
            document.setHtml(text);
            words(label, document.toPlainText(), "its text", fixed_pitch(label->font()));
            return;
        }
        // Ampersands are treated as mnemonic marks only when the label's flags say so; otherwise
        // they belong to the text and count in its width.
        const QString shown = label->textInteractionFlags() & Qt::TextShowMnemonic ? shown_text(text) : text;
        words(label, shown, "its text", fixed_pitch(label->font()));
        if (elided_with_tooltip(shown, label->toolTip()))
            return;
        // The room for text is the contents rectangle less the label's margin on each of the four
        // sides.
        const QRect area = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                           -label->margin());
        const auto* wrap = dynamic_cast<const ui_kit::WrapLabel*>(label);
        // Without wrapping the label breaks only at line feeds, so each such line must fit by
        // itself. One pixel over is tolerated: 101 passes in a width of 100, 102 does not.
        if (!label->wordWrap() && wrap == nullptr) {
            const QFontMetrics metrics(label->font());
            for (const QString& line : shown.split(QLatin1Char('\n'))) {
                const int advance = metrics.horizontalAdvance(line);
                if (advance > area.width() + 1) {
                    fault(label, shown,
                          "text wider than its label (" + std::to_string(advance) + " > " + std::to_string(area.width()) +
                              ") and not elided");
                    // One line that is too wide is enough; the label gets a single fault.
                    return;
                }
            }
            return;
        }
        // A wrapped text: no line wider than the label, all lines within its height.
        QTextLayout layout(shown, label->font());
        QTextOption option;
        // The wrap mode must be the one the widget draws with, or the measured line breaks would
        // differ from those on screen.
        option.setWrapMode(wrap != nullptr ? ui_kit::WrapLabel::WRAP_MODE : QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal height = 0;
        qreal widest = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width has to be set before anything is read from the line: this call makes it
            // take its share of the text, and its height and natural width follow from that.
            // createLine() returns an invalid line once the text is used up.
            line.setLineWidth(area.width());
            height += line.height();
            widest = std::max(widest, line.naturalTextWidth());
        }
        layout.endLayout();
        // A line can still be too wide when a single word is longer than the label and the wrap
        // mode will not break it. Width is reported ahead of height, so a label gets one of the
        // two faults. Heights have two pixels of slack: 62 passes in 60.
        if (widest > area.width() + 1)
            fault(label, shown, "wrapped text has a line wider than its label (" + std::to_string(int(widest)) + " > " +
                                    std::to_string(area.width()) + ")");
        else if (height > area.height() + 2)
            fault(label, shown, "wrapped text taller than its label (" + std::to_string(int(height)) + " > " +
                                    std::to_string(area.height()) + ")");
    }

    void look_canvas(ui_kit::Canvas* canvas)
    {
        const QRectF bounds(QPointF(0, 0), QSizeF(canvas->size()));
        const std::vector<ui_kit::CanvasItem>& items = canvas->items();
        bool labelled = false;
        // Indexed rather than ranged, because each text is compared with the items that come after
        // it in the list.
        for (std::size_t i = 0; i < items.size(); ++i) {
            const ui_kit::CanvasItem& item = items[i];
            const QString text = QString::fromStdString(item.options.text);
            if (item.kind != ui_kit::ItemKind::Text || item.options.hidden || text.trimmed().isEmpty())
                continue;
            // Any shown text that is not blank counts as a label for the control check at the end,
            // even if it turns out to be faulty.
            labelled = true;
            // An item without a font family of its own is judged by the body font. The font
            // matters here only for telling code from words.
            const QFont font = ui_kit::to_qfont(item.options.font.family.empty() ? ui_kit::font_for("body")
                                                                                   : item.options.font);
            words(canvas, text, "a canvas text", fixed_pitch(font));
            const QRectF shape = canvas->item_shape(item).boundingRect();
            // The bounds are widened by one pixel on each side, so rounding at an edge is no
            // fault. A text that runs outside is not tested for covering as well.
            if (!bounds.adjusted(-1, -1, 1, 1).contains(shape)) {
                fault(canvas, text, "canvas text runs outside its canvas");
                continue;
            }
            for (std::size_t j = i + 1; j < items.size(); ++j) {
                const ui_kit::CanvasItem& above = items[j];
                // An image counts as covering whatever its content, a shape only when it has a
                // fill: an outline leaves the text readable.
                const bool covers = above.kind == ui_kit::ItemKind::Image ||
                                    ((above.kind == ui_kit::ItemKind::Rectangle ||
                                      above.kind == ui_kit::ItemKind::Polygon || above.kind == ui_kit::ItemKind::Oval) &&
                                     !above.options.fill.empty());
                if (above.options.hidden || !covers)
                    continue;
                const QRectF over = canvas->item_shape(above).boundingRect();
                // A text drawn over an area, or an item painted inside the text's box (an icon beside it), is not
                // cut; one laid across part of the text is.
                const QRectF inner = shape.adjusted(1, 1, -1, -1);
                // With a text box from x 0 to 100, a filled rectangle of the same height from 80
                // to 150 is a fault, while one that encloses the whole box passes. The box is
                // shrunk by one pixel first, so items that merely touch its edge do not count.
                if (over.intersects(inner) && !over.contains(shape) && !shape.contains(over)) {
                    fault(canvas, text, "canvas text is partly covered by a later item");
                    break;
                }
            }
        }
        // A plain canvas may be a drawing without words; only a control has to be fully reachable
        // and carry a text or a tooltip.
        if (auto* control = dynamic_cast<ui_kit::CanvasControl*>(canvas)) {
            reachable(control, {});
            if (!labelled && control->toolTip().isEmpty())
                fault(control, {}, "is a control without a label");
        }
    }

    void look_tabs(QTabBar* tabs)
    {
        const QFontMetrics metrics(tabs->font());
        for (int i = 0; i < tabs->count(); ++i) {
            const QString text = shown_text(tabs->tabText(i));
            words(tabs, text, "a tab");
            // A tab 100 wide has room for a text of 92. Any tooltip on the tab excuses a longer
            // one; unlike for buttons, the text need not end in an ellipsis.
            if (metrics.horizontalAdvance(text) > tabs->tabRect(i).width() - 8 && tabs->tabToolTip(i).isEmpty())
                fault(tabs, text, "tab text wider than its tab");
        }
    }

    void look_items(QAbstractItemView* view)
    {
        const QAbstractItemModel* model = view->model();
        if (model == nullptr)
            return;
        const QRect shown = view->viewport()->rect();
        const QFontMetrics metrics(view->font());
        // Counts and indexes are taken without a parent index, so this walks the top-level rows of
        // the model.
        for (int row = 0; row < model->rowCount(); ++row) {
            for (int column = 0; column < model->columnCount(); ++column) {
                const QModelIndex index = model->index(row, column);
                const QRect cell = view->visualRect(index);
                // Only cells at least partly inside the viewport are looked at; the rest are
                // passed over until the view is scrolled to them.
                if (!cell.intersects(shown))
                    continue;
                const QString text = index.data(Qt::DisplayRole).toString();
                if (text.isEmpty())
                    continue;
                // The cell's own font decides whether it is code. A model that gives none yields a
                // default QFont, which stands for the application's font.
                words(view, text, "a cell", fixed_pitch(index.data(Qt::FontRole).value<QFont>()));
                // A spanned cell (a tree's first column spanned over the row) has the row's width.
                const auto* tree = qobject_cast<const QTreeView*>(view);
                const int width = tree != nullptr && tree->isFirstColumnSpanned(row, QModelIndex()) && column == 0
                                      ? shown.width()
                                      : cell.width();
                // Only the first line of a cell is measured, in the view's font. A cell 120 wide
                // has room for 108; beyond that a tooltip is required.
                const int advance = metrics.horizontalAdvance(text.split(QLatin1Char('\n')).front());
                if (advance > width - 12 && index.data(Qt::ToolTipRole).toString().isEmpty()) {
                    fault(view, text, "cell text cut without a tooltip");
                }
            }
        }
    }

    void look_header(QHeaderView* header)
    {
        const QAbstractItemModel* model = header->model();
        if (model == nullptr || header->isHidden())
            return;
        // The orientation selects column headings for a horizontal header and row headings for a
        // vertical one.
        for (int section = 0; section < header->count(); ++section)
            words(header, model->headerData(section, header->orientation()).toString(), "a heading");
    }

    QWidget* m_window;
    // A reference, not a copy: look_at_window() builds the Looker and runs it in one expression,
    // so even a default argument lives long enough.
    const std::vector<std::string>& m_allowed;
    std::vector<LookFault> m_faults;
};

double luminance(const QColor& colour)
{
    // Turns a gamma-encoded sRGB channel from 0 to 1 into linear light; 0.5 becomes about 0.214.
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so black gives 0 and white 1. Green counts most because the eye is
    // most sensitive to it.
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

} // namespace

std::vector<LookFault> look_at_window(QWidget* window, const std::vector<std::string>& allowed)
{
    return Looker(window, allowed).run();
}

namespace {

// What the student sees is the window once its pending layouts and repaints are done: a change a moment ago
// (rows rebuilt, a box just closed) has posted them, and the event loop runs them before the student looks.
void settle()
{
    // Handling one event can post others, such as a layout whose resizing asks for a repaint; the
    // further rounds pick those up.
    for (int round = 0; round < 3; ++round)
        QApplication::processEvents();
}

} // namespace

void StudentWalk::look(const std::string& step)
{
    // Settling comes before the list is taken, since pending events may still open or close
    // windows.
    settle();
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && !window->windowTitle().startsWith(QStringLiteral("QToolTip")))
            look_at(step, window);
}

void StudentWalk::look_at(const std::string& step, QWidget* window)
{
    settle();
    // Counts looks, not distinct windows: one window seen in two steps adds two.
    ++m_windows;
    for (const LookFault& fault : look_at_window(window, m_allowed))
        m_faults.push_back(step + ": [" + fault.window + "] " + fault.widget + " " + fault.what);
}

::testing::AssertionResult StudentWalk::clean() const
{
    // A walk that looked at nothing also succeeds; the count in the message, or windows_seen(),
    // tells the two cases apart.
    if (m_faults.empty())
        return ::testing::AssertionSuccess() << m_windows << " windows looked at";
    ::testing::AssertionResult result = ::testing::AssertionFailure();
    result << m_faults.size() << " things a student would find wrong:";
    for (const std::string& fault : m_faults)
        result << "\n  " << fault;
    return result;
}

double contrast(const QColor& first, const QColor& second)
{
    const double a = luminance(first);
    const double b = luminance(second);
    // Lighter over darker, so the order of the arguments does not matter. The 0.05 keeps black
    // from dividing by zero: white on black gives 1.05 / 0.05 = 21, equal colours give 1.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

double legible_share(const QImage& picture, const QRect& area)
{
    // Pixels outside the picture cannot be read, so the area is clipped first and the share refers
    // to what is left of it.
    const QRect inside = area.intersected(picture.rect());
    if (inside.isEmpty())
        return 0;
    // Counting by colour finds the background and also means that the contrast is computed once
    // per colour rather than once per pixel.
    QHash<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[picture.pixel(x, y)];
    QRgb background = 0;
    // Starts below any count, so the first colour is always taken. On a tie the first in the
    // hash's order wins, which is arbitrary.
    int most = -1;
    for (auto entry = counts.cbegin(); entry != counts.cend(); ++entry)
        if (entry.value() > most) {
            most = entry.value();
            background = entry.key();
        }
    int legible = 0;
    // The background has contrast 1 with itself and never counts, nor do faint edge pixels of
    // smoothed letters. With 150 legible pixels in an area of 100x20 the share is 0.075, so
    // thresholds in tests have to be small.
    for (auto entry = counts.cbegin(); entry != counts.cend(); ++entry)
        if (contrast(QColor(entry.key()), QColor(background)) >= 4.5)
            legible += entry.value();
    return static_cast<double>(legible) / (inside.width() * inside.height());
}

} // namespace zedo::testing
