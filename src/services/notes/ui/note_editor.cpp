/*
 * Builds the modal window in which one note is edited and turns typing into saves. An edit passes
 * on_text_changed, which either takes it as m_accepted and restarts the autosave timer, or puts
 * the last accepted text back. Text set by the program goes through replace_text, whose
 * m_replacing flag keeps it from counting as typing. The timer, the save button, Ctrl+S and the
 * destructor lead to save_now, while Escape, the close button and the window's own close button
 * lead to close_editor.
 */
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include "base/text.h"
#include "services/notes/ui/notes_ui.h"
#include "ui_kit/ui/token_colors.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui_tokens.h"
#include "ui_kit/ui_typography.h"

namespace zedo::services {
namespace {

// The initial size. place_over also centres and clamps with these two numbers, so they must match
// the resize in the constructor.
constexpr int kWidth = 520;
constexpr int kHeight = 430;
// The pause after the last accepted edit before it is saved, not a fixed interval.
constexpr int kAutosaveMs = 500;
constexpr const char* kLoading = "正在读取云端笔记…";
constexpr const char* kSaving = "正在自动保存…";

QFont role_font(const char* role)
{
    return ui_kit::to_qfont(ui_kit::font_for(role));
}

// The parent owns the label. The transparent background lets the colour of the bar or footer
// behind it show through.
QLabel* label(QWidget* parent, const std::string& text, const char* role, const char* color)
{
    auto* widget = new QLabel(QString::fromStdString(text), parent);
    widget->setFont(role_font(role));
    widget->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(ui_kit::token_css(color)));
    return widget;
}

std::string limit_message()
{
    return "笔记最多 " + std::to_string(MAX_CONTENT_CHARACTERS) + " 字，本次超限输入未添加。";
}

// Two pixels above and five below every line of the text area.
void space_lines(QPlainTextEdit* text)
{
    // Merging sets only the two margins and leaves other block properties alone. It covers the
    // blocks that exist now, which is why replace_text calls it after each new text.
    QTextBlockFormat format;
    format.setTopMargin(2);
    format.setBottomMargin(5);
    QTextCursor cursor(text->document());
    cursor.select(QTextCursor::Document);
    cursor.mergeBlockFormat(format);
}

// Buttons take no focus, so the keyboard stays with the text area after a click. Each one is also
// added to `all`, where NoteEditor::button finds it by its label.
QPushButton* make_button(QWidget* parent, const std::string& text, bool primary, std::vector<QPushButton*>& all)
{
    auto* button = new QPushButton(QString::fromStdString(text), parent);
    button->setFont(role_font("body_strong"));
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFlat(true);
    const QString fill = ui_kit::token_css(primary ? "primary" : "panel");
    const QString hover = ui_kit::token_css(primary ? "primary_hover" : "hover_background");
    const QString ink = ui_kit::token_css(primary ? "on_primary" : "ink");
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; "
                                         "padding: 6px 14px; } QPushButton:hover { background: %4; }")
                              .arg(fill, ink, ui_kit::token_css("border_default"), hover));
    all.push_back(button);
    return button;
}

} // namespace

// The parent is the owner's top-level window, so the editor is destroyed with it, while Qt::Window
// still gives the editor a frame of its own.
NoteEditor::NoteEditor(NotesController& controller, QWidget* owner, std::string account, NoteKey key,
                       std::string number)
    : QWidget(owner != nullptr ? owner->window() : nullptr, Qt::Window), m_controller(&controller),
      m_service(controller.service_ptr()),
      m_account(std::move(account)), m_key(std::move(key)), m_number(std::move(number))
{
    // Closing must not delete the object; its lifetime does not depend on the close event.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QString::fromStdString(m_number.empty() ? "云端笔记" : "云端笔记 · 第" + m_number + "题"));
    if (!controller.icon_path().empty())
        setWindowIcon(QIcon(QString::fromStdString(controller.icon_path()))); // a missing file gives no icon
    // Over an owner that stays on top, a normal window could open behind it and, being modal,
    // block input unseen. The flag is set before show because changing window flags hides a
    // visible window.
    if (owner != nullptr && owner->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setStyleSheet(QStringLiteral("NoteEditor { background: %1; }").arg(ui_kit::token_css("panel")));
    // A QWidget subclass paints the background of its style sheet only with this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    resize(kWidth, kHeight);
    setMinimumSize(480, 380);
    m_autosave.setSingleShot(true);
    connect(&m_autosave, &QTimer::timeout, this, [this] { save_now(); });
    // build comes first because it creates the text area, labels and buttons that later steps use.
    // The window is placed and filled before it is shown.
    build();
    place_over(owner);
    refresh();
    // Modal like a grab: the other windows take no input while the editor is open.
    setWindowModality(Qt::ApplicationModal);
    // Qt applies a change of modality only when a window is shown, so the modality has to be set
    // before this call.
    show();
    raise();
    activateWindow();
    m_text->setFocus();
}

NoteEditor::~NoteEditor()
{
    // Destroyed with its owner's window: what was typed is still stored, since the text area lives until the
    // base destructor runs.
    if (!m_closed)
        save_now();
    // Set after the save, so that on_text_changed ignores any signal from here on. The controller
    // is told last.
    m_closed = true;
    if (m_controller)
        m_controller->forget_editor(this);
}

// The outer layout has no side margins, so the footer colour reaches the window edges, while the
// inner one indents the rest by 16 pixels. Only the text area has a stretch within it and takes up
// extra height.
void NoteEditor::build()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 16, 0, 0);
    layout->setSpacing(10);
    auto* body = new QVBoxLayout();
    body->setContentsMargins(16, 0, 16, 0);
    body->setSpacing(10);
    body->addWidget(build_heading());
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("note_text"));
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_text->setUndoRedoEnabled(true);
    m_text->setFont(role_font("body_large"));
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; "
                       "padding: 10px 12px; }")
            .arg(ui_kit::token_css("panel"), ui_kit::token_css("ink"), ui_kit::token_css("border_default")));
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] { on_text_changed(); });
    body->addWidget(m_text, 1);
    body->addWidget(build_conflict_bar());
    layout->addLayout(body, 1);
    layout->addWidget(build_footer());
}

QWidget* NoteEditor::build_heading()
{
    auto* heading = new QWidget(this);
    auto* row = new QHBoxLayout(heading);
    row->setContentsMargins(0, 0, 0, 0);
    // A kind without a label is shown by its raw name, so an unknown kind still opens.
    const auto kind = KIND_LABELS().find(m_key.question_kind);
    const std::string kind_label = kind != KIND_LABELS().end() ? kind->second : m_key.question_kind;
    row->addWidget(label(heading, kind_label + " · 内部编号 " + m_key.question_id, "body_strong", "primary_text"));
    row->addStretch(1);
    m_counter = label(heading, "0 字", "auxiliary", "muted");
    row->addWidget(m_counter);
    return heading;
}

// Shows the service's text, read-only, with a button for each version. The id selector keeps the
// background from spreading to the children.
QWidget* NoteEditor::build_conflict_bar()
{
    m_conflict_bar = new QWidget(this);
    m_conflict_bar->setObjectName(QStringLiteral("conflict_bar"));
    m_conflict_bar->setAttribute(Qt::WA_StyledBackground, true);
    m_conflict_bar->setStyleSheet(
        QStringLiteral("#conflict_bar { background: %1; }").arg(ui_kit::token_css("primary_soft")));
    auto* column = new QVBoxLayout(m_conflict_bar);
    column->setContentsMargins(10, 8, 10, 8);
    auto* message = label(m_conflict_bar, "云端有另一版本，当前输入已保留。请选择要使用的版本：", "body", "ink");
    message->setWordWrap(true);
    column->addWidget(message);
    m_remote_text = new QPlainTextEdit(m_conflict_bar);
    m_remote_text->setReadOnly(true);
    // Three lines of text plus 12 pixels: a line spacing of 20 gives 72. Longer notes scroll.
    m_remote_text->setFixedHeight(QFontMetrics(role_font("body")).lineSpacing() * 3 + 12);
    column->addWidget(m_remote_text);
    auto* row = new QHBoxLayout();
    QPushButton* local = make_button(m_conflict_bar, "使用本地版本", false, m_buttons);
    QPushButton* cloud = make_button(m_conflict_bar, "使用云端版本", false, m_buttons);
    // The words "local" and "cloud" are the two choices that NotesStore::resolve_conflict accepts;
    // it throws on others.
    connect(local, &QPushButton::clicked, this, [this] { resolve("local"); });
    connect(cloud, &QPushButton::clicked, this, [this] { resolve("cloud"); });
    row->addWidget(local);
    row->addWidget(cloud);
    row->addStretch(1);
    column->addLayout(row);
    // Hidden from the start, since a conflict is the exception; the layout gives a hidden bar no
    // room.
    m_conflict_bar->hide();
    return m_conflict_bar;
}

QWidget* NoteEditor::build_footer()
{
    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("note_footer"));
    footer->setAttribute(Qt::WA_StyledBackground, true);
    footer->setStyleSheet(QStringLiteral("#note_footer { background: %1; }").arg(ui_kit::token_css("page")));
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(16, 10, 16, 12);
    // The loading text stands until show_status replaces it. The stretch on this label pushes the
    // buttons to the right.
    m_status = label(footer, kLoading, "auxiliary", "muted");
    row->addWidget(m_status, 1);
    QPushButton* save = make_button(footer, "保存笔记", true, m_buttons);
    QPushButton* clear = make_button(footer, "清空笔记", false, m_buttons);
    QPushButton* close = make_button(footer, "关闭", false, m_buttons);
    connect(save, &QPushButton::clicked, this, [this] { save_now(); });
    connect(clear, &QPushButton::clicked, this, [this] { clear_note(); });
    connect(close, &QPushButton::clicked, this, [this] { close_editor(); });
    row->addWidget(save);
    row->addWidget(clear);
    row->addSpacing(24);
    row->addWidget(close);
    return footer;
}

// The label must match exactly, so rewording a button also changes how it is found. An unknown
// label gives null, which the caller must expect.
QPushButton* NoteEditor::button(const std::string& text) const
{
    for (QPushButton* candidate : m_buttons) {
        if (candidate->text().toStdString() == text)
            return candidate;
    }
    return nullptr;
}

void NoteEditor::place_over(QWidget* owner)
{
    if (owner == nullptr)
        return;
    const QWidget* window = owner->window();
    const QRect frame = window->frameGeometry();
    // Centres over the owner: a frame at left 100 with width 1000 gives 100 + 240 = 340. Over an
    // owner narrower than the editor the offset is 0, so the left edges line up.
    QPoint at(frame.left() + std::max(0, (frame.width() - kWidth) / 2),
              frame.top() + std::max(0, (frame.height() - kHeight) / 2));
    if (const QScreen* screen = window->screen()) {
        const QRect area = screen->availableGeometry();
        // Keeps the editor inside the usable screen area: from 0 to 1919 the largest x is 1399.
        // The inner max matters on a screen smaller than the editor, because std::clamp is
        // undefined when its upper bound lies below the lower one.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - kWidth)));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - kHeight)));
    }
    move(at);
}

void NoteEditor::show_status(const std::string& text, const std::string& color_token)
{
    m_status->setText(QString::fromStdString(text));
    m_status->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(QString::fromStdString(ui_kit::color(color_token))));
}

// Shows a text that the user did not type. m_accepted is left alone, so a caller that loads
// another text has to set it too, or the next refused input brings back the older one.
void NoteEditor::replace_text(const std::string& text)
{
    // setPlainText and the line spacing emit textChanged before they return. Without the flag,
    // on_text_changed would treat a loaded text as typing and start an autosave.
    m_replacing = true;
    m_text->setPlainText(QString::fromStdString(text));
    space_lines(m_text);
    // Clearing the mark comes after both changes, since each can set it, and on_text_changed takes
    // a modified document as a sign of typing.
    m_text->document()->setModified(false);
    m_replacing = false;
    m_counter->setText(QString::fromStdString(std::to_string(base::code_point_length(text)) + " 字"));
}

void NoteEditor::on_text_changed()
{
    // Signals from a closed editor, from replace_text or without a modification are not edits.
    if (m_closed || m_replacing || !m_text->document()->isModified())
        return;
    const std::string text = m_text->toPlainText().toStdString();
    // Cleared at once, so that the next keystroke sets it again and is recognised.
    m_text->document()->setModified(false);
    try {
        validate_content(text);
    } catch (const base::ValueError&) {
        // The whole edit is undone, not cut to fit: a paste of 50 characters with room for 10 adds
        // none. m_unsaved and a running timer stay as they are, so edits accepted before are still
        // saved.
        replace_text(m_accepted);
        m_notice = limit_message();
        show_status(*m_notice, "wrong");
        return;
    }
    m_accepted = text;
    m_unsaved = true;
    m_notice.reset();
    m_counter->setText(QString::fromStdString(std::to_string(base::code_point_length(text)) + " 字"));
    show_status(kSaving, "muted");
    // Starting a running timer restarts it: edits at 0, 200 and 400 ms lead to one save at 900 ms.
    m_autosave.start(kAutosaveMs);
}

// Keys reach the window when the focused text area leaves them unhandled, so ordinary typing does
// not pass through here.
void NoteEditor::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close_editor();
        return;
    }
    if (event->key() == Qt::Key_S && event->modifiers().testFlag(Qt::ControlModifier)) {
        save_now();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Qt hides a window whose close event is accepted, so the event is refused in every case and
// close_editor alone decides.
void NoteEditor::closeEvent(QCloseEvent* event)
{
    // The window's close button closes the editor only when its text is saved.
    event->ignore();
    close_editor();
}

} // namespace zedo::services
