/*
 * Shows the hover popup for a picker button and connects question pages to their window's
 * controller. show_preview runs from the hover timer and again from polls, working from m_hover
 * and replacing the popup only when its text changes; hide_preview resets that shared state. The
 * free functions at the end turn a page's questions into note keys and hand them to the
 * controller, or do nothing if the window has none.
 */
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "base/text.h"
#include "services/notes/ui/notes_ui.h"
#include "ui_kit/ui/token_colors.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui_tokens.h"
#include "ui_kit/ui_typography.h"

namespace zedo::services {
namespace {

constexpr int kPreviewLines = 9;
constexpr int kPreviewWrap = 330;
constexpr int kScreenMargin = 8;

// The first lines of the preview, with "…" on a line of its own when there are more.
std::string preview_body(const std::string& content)
{
    const std::vector<std::string> lines = base::split(content, "\n");
    std::string body;
    // Nine lines are shown whole; twelve give the first nine plus the "…" line, ten in all.
    for (std::size_t index = 0; index < lines.size() && index < kPreviewLines; ++index)
        body += (index == 0 ? "" : "\n") + lines[index];
    if (lines.size() > kPreviewLines)
        body += "\n…";
    return body;
}

QLabel* preview_label(QWidget* parent, const std::string& text, const char* role, const char* color)
{
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setFont(ui_kit::to_qfont(ui_kit::font_for(role)));
    label->setStyleSheet(
        QStringLiteral("color: %1; background: transparent; border: none;").arg(ui_kit::token_css(color)));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// Keeps the popup at least 8 pixels inside the screen, never above or left of the screen's origin.
QPoint inside_screen(QPoint at, QSize size, const QRect& screen)
{
    // With a screen from 0 to 1919 and a popup 360 wide, x = 1800 becomes 1919 - 360 - 8 = 1551.
    // The outer max wins when the popup is larger than the screen, keeping its top left corner
    // visible.
    at.setX(std::max(screen.left(), std::min(at.x(), screen.right() - size.width() - kScreenMargin)));
    at.setY(std::max(screen.top(), std::min(at.y(), screen.bottom() - size.height() - kScreenMargin)));
    return at;
}

} // namespace

const std::map<std::string, std::string>& KIND_LABELS()
{
    static const std::map<std::string, std::string> labels = {{"choice", "选择题"},
                                                              {"basic_operation", "基本操作题"},
                                                              {"simple_application", "简单应用题"},
                                                              {"comprehensive_application", "综合应用题"}};
    return labels;
}

// Ends the hover as well as the popup: with m_hover empty, later polls show nothing until the
// pointer enters a button again.
void NotesController::hide_preview()
{
    m_hover_timer.stop();
    m_hover.reset();
    // Deleted later because this can run while Qt is still delivering an event.
    if (m_preview)
        m_preview->deleteLater();
    m_preview = nullptr;
    m_preview_content.clear();
}

// Ends in one of three states: popup shown, hover kept without a popup, or everything hidden after
// a session change, a lost widget or an error.
void NotesController::show_preview()
{
    m_hover_timer.stop();
    if (!m_hover || m_closed)
        return;
    // The account was stored when the pointer entered; after a switch, one account's note must not
    // appear under another.
    if (session().account != m_hover->account || !m_hover->widget) {
        hide_preview();
        return;
    }
    try {
        const std::optional<NotePreview> preview = m_service->get_preview(m_hover->account, m_hover->key);
        if (!preview || !preview->has_note) {
            if (m_preview)
                m_preview->deleteLater();
            m_preview = nullptr; // the hover stays: the poll tries again
            return;
        }
        const std::string content = preview->preview; // the store keeps at most 600 characters
        // Unchanged text keeps the popup, which would otherwise flicker at every poll. m_preview
        // is tested too, because the branch above drops the popup but leaves the old text in
        // m_preview_content.
        if (m_preview && content == m_preview_content)
            return;
        if (m_preview)
            m_preview->deleteLater();
        m_preview = build_preview(m_hover->widget, m_hover->number, content);
        m_preview_content = content;
    } catch (const std::exception&) {
        hide_preview();
    }
}

// The popup is a child of the button's window, so it goes with that window if hide_preview has not
// removed it first.
QWidget* NotesController::build_preview(QWidget* over, const std::string& number, const std::string& content)
{
    auto* popup = new QFrame(over->window(), Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    popup->setObjectName(QStringLiteral("notes_preview"));
    popup->setStyleSheet(QStringLiteral("QFrame#notes_preview { background: %1; border: 1px solid %2; }")
                             .arg(ui_kit::token_css("panel"), ui_kit::token_css("border_default")));
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QLabel* heading = preview_label(popup, "云端笔记 · 第" + number + "题", "body_strong", "primary_text");
    heading->setContentsMargins(14, 11, 14, 7);
    QLabel* body = preview_label(popup, preview_body(content), "body", "ink");
    body->setWordWrap(true);
    // The 28 is the left and right margin of 14 each, set below; they lie inside the fixed width
    // of 358, leaving 330 for text.
    body->setFixedWidth(kPreviewWrap + 28);
    body->setContentsMargins(14, 0, 14, 12);
    layout->addWidget(heading);
    layout->addWidget(body);
    // The size must be final here, since the placement below uses it to keep the popup on the
    // screen.
    popup->adjustSize();
    // Starts 8 pixels right of the button and 4 below its top edge, before any shift to fit the
    // screen.
    const QPoint origin = over->mapToGlobal(QPoint(over->width() + 8, 4));
    QScreen* screen = over->screen() != nullptr ? over->screen() : QGuiApplication::primaryScreen();
    popup->move(screen != nullptr ? inside_screen(origin, popup->size(), screen->availableGeometry()) : origin);
    popup->show();
    return popup;
}

// Without a question the page's current one is used, read at the time of the call. An empty result
// means there is no note to open.
std::optional<NoteKey> note_key(const NotesPage& page, const std::optional<base::Value>& question,
                                const std::string& kind)
{
    return question_note_key(page.notes_subject_code(), page.notes_question_kind(),
                             question ? *question : page.notes_current_question(), kind);
}

// Binds only on pages of the one supported subject. Both callbacks hold the page by reference, so
// it must outlive the badge's binding.
void bind_question_badge(const NotesPage& page, QWidget* widget)
{
    NotesController* controller = controller_for(page.notes_widget());
    if (controller == nullptr || page.notes_subject_code() != NOTES_SUBJECT_CODE)
        return;
    // The number callback runs later and may outlast the widget; the guarded pointer then reads as
    // null.
    QPointer<QWidget> guarded(widget);
    controller->bind_badge(
        widget, [&page] { return note_key(page); },
        [&page, guarded] {
            const base::Value question = page.notes_current_question();
            const base::Value* number = question.is_map() ? question.get("number") : nullptr;
            // A text number is used as it is and an integer is written in decimal. Otherwise the
            // widget's own "number" property is tried, and failing that the heading gets an empty
            // number.
            if (number != nullptr && (number->is_text() || number->is_int()))
                return number->is_text() ? number->as_text() : number->as_int().get_str();
            const QVariant own = guarded ? guarded->property("number") : QVariant();
            return own.isValid() ? own.toString().toStdString() : std::string();
        });
}

// Buttons and questions are paired by index up to the shorter list.
void bind_picker_notes(const NotesPage& page, const std::vector<QWidget*>& buttons,
                       const std::vector<base::Value>& questions)
{
    NotesController* controller = controller_for(page.notes_widget());
    if (controller == nullptr)
        return;
    std::vector<NoteKey> keys;
    for (std::size_t index = 0; index < buttons.size() && index < questions.size(); ++index) {
        if (const std::optional<NoteKey> key = note_key(page, questions[index])) {
            // The number is the position in the picker, so if the second question has no key, the
            // third is still shown as 3.
            controller->bind_picker_button(buttons[index], *key, std::to_string(index + 1));
            keys.push_back(*key);
        }
    }
    const std::string account = controller->session().account;
    // One request covers the whole picker, so that previews can be ready before the pointer
    // reaches a button. Signed out, nothing is fetched, but the buttons stay bound for a later
    // sign-in.
    if (!account.empty() && !keys.empty()) {
        try {
            controller->service().prefetch(account, keys);
        } catch (const std::exception&) {
            // Previews are a convenience; a picker without them still works.
        }
    }
}

// The key provider decides at each click whether there is a note: if it gives no key, open_badge
// does nothing.
void bind_canvas_badge(const NotesPage& page, ui_kit::Canvas* canvas, NoteKeyProvider key_provider,
                       NoteNumberProvider number_provider)
{
    NotesController* controller = controller_for(page.notes_widget());
    if (controller != nullptr)
        controller->bind_canvas_badge(canvas, std::move(key_provider), std::move(number_provider));
}

} // namespace zedo::services
