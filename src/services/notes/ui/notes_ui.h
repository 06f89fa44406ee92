#pragma once

#include <QFrame>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/value.h"
#include "platform/environment.h"
#include "services/notes/note_page_key.h"
#include "services/notes/notes_service.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace zedo::ui_kit {
class Canvas;
} // namespace zedo::ui_kit

namespace zedo::services {

class NoteEditor;

/// The heading labels of the question kinds ("选择题", ...).
const std::map<std::string, std::string>& KIND_LABELS();

/// Gives the note key of the current question, or nothing.
using NoteKeyProvider = std::function<std::optional<NoteKey>()>;
/// Gives the question number shown in titles, or empty text.
using NoteNumberProvider = std::function<std::string()>;

/// The window side of cloud notes for one root window: it owns the notes service, keeps one modal editor per
/// account and question, shows hover previews over picker buttons and turns page widgets into note badges.
/// Editors and previews learn about the worker's progress through a poll, never by calls from the worker.
/// Everything here runs on the window thread.
class NotesController : public QObject {
    Q_OBJECT

public:
    /// (account, subject code, question kind, question id) of an editor.
    using EditorId = std::tuple<std::string, std::string, std::string, std::string>;

    /// Without `service` one is made on a store at the default path. Starts the service and the poll;
    /// closes itself when `root` goes. `poll_ms` is at least 25.
    NotesController(QWidget* root, NotesSessionProvider session_provider, std::shared_ptr<NotesService> service,
                    std::string icon_path, int poll_ms = 250);
    ~NotesController() override;

    /// The account and token when both are non-empty, else both empty (also when the provider fails).
    NotesSession session() const;
    /// Opens (or brings forward) the editor of the note over `owner`; nothing opens while signed out (a
    /// message says why). Fetches the note again either way. base::ValueError for a key that is not valid.
    NoteEditor* open_note(QWidget* owner, const NoteKey& key, const std::string& number);
    /// Makes `widget` a note badge: a click, Return or space opens the key's note.
    void bind_badge(QWidget* widget, NoteKeyProvider key_provider, NoteNumberProvider number_provider = nullptr);
    /// Shows the note's preview 350 ms after the pointer enters `widget`, hides it when it leaves.
    void bind_picker_button(QWidget* widget, const NoteKey& key, const std::string& number);
    /// Makes the items tagged "cloud_note_badge" of `canvas` open the key's note; a canvas is bound once.
    void bind_canvas_badge(ui_kit::Canvas* canvas, NoteKeyProvider key_provider, NoteNumberProvider number_provider);
    /// Cancels the hover, destroys the preview.
    void hide_preview();
    /// Hides the preview, closes every editor (each saving first), stops the poll and the service. Once.
    void close();

    /// The open editors (the program update reads them before a restart).
    const std::map<EditorId, QPointer<NoteEditor>>& editors() const { return m_editors; }
    /// The preview popup, or null.
    QWidget* preview_window() const { return m_preview; }
    NotesService& service() const { return *m_service; }
    const std::shared_ptr<NotesService>& service_ptr() const { return m_service; }
    QWidget* root() const { return m_root; }
    const std::string& icon_path() const { return m_icon_path; }
    int poll_ms() const { return m_poll_ms; }
    /// Runs one poll now (tests use it instead of waiting).
    void poll();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class NoteEditor;
    struct Badge {
        NoteKeyProvider key_provider;
        NoteNumberProvider number_provider;
    };
    struct Hover {
        QPointer<QWidget> widget;
        std::string account;
        NoteKey key;
        std::string number;
    };

    void open_badge(QWidget* over, const Badge& badge);
    void enter_picker(QWidget* widget);
    void show_preview();
    QWidget* build_preview(QWidget* over, const std::string& number, const std::string& content);
    void forget_editor(const NoteEditor* editor);

    QPointer<QWidget> m_root;
    NotesSessionProvider m_session_provider;
    std::shared_ptr<NotesService> m_service;
    std::string m_icon_path;
    int m_poll_ms;
    std::map<EditorId, QPointer<NoteEditor>> m_editors;
    std::map<QObject*, Badge> m_badges;
    std::map<QObject*, std::pair<NoteKey, std::string>> m_pickers;
    std::map<QObject*, Badge> m_canvases;
    QPointer<QWidget> m_preview;
    std::string m_preview_content;
    std::optional<Hover> m_hover;
    QTimer m_hover_timer;
    QTimer m_poll_timer;
    NotesSession m_last_session;
    bool m_closed = false;
};

/// The modal editor window of one note. It saves 500 ms after the last change (Control-S at once), shows
/// the synchronisation status, and offers both versions when the note is in conflict.
class NoteEditor : public QWidget {
    Q_OBJECT

public:
    NoteEditor(NotesController& controller, QWidget* owner, std::string account, NoteKey key, std::string number);
    ~NoteEditor() override;

    bool exists() const { return !m_closed; }
    /// Stores what is unsaved; true when nothing is left unsaved.
    bool save_now();
    /// Empties the note and saves.
    void clear_note();
    /// Shows the stored record: its text when nothing is unsaved, loading, conflict and status.
    void refresh();
    /// The session changed: closes after a successful save, else hides keeping the unsaved text.
    void suspend();
    /// Shows the window again, in front, with the focus in the text.
    void resume();
    /// Closes after a successful save; false (the editor stays) when saving fails.
    bool close_editor();

    const std::string& account() const { return m_account; }
    const NoteKey& key() const { return m_key; }
    QPlainTextEdit* text_area() const { return m_text; }
    QLabel* status_label() const { return m_status; }
    QLabel* counter_label() const { return m_counter; }
    QWidget* conflict_bar() const { return m_conflict_bar; }
    QPushButton* button(const std::string& text) const;
    bool unsaved() const { return m_unsaved; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();
    QWidget* build_heading();
    QWidget* build_conflict_bar();
    QWidget* build_footer();
    void place_over(QWidget* owner);
    void on_text_changed();
    void replace_text(const std::string& text);
    void show_status(const std::string& text, const std::string& color_token);
    void resolve(const std::string& choice);

    QPointer<NotesController> m_controller;
    std::shared_ptr<NotesService> m_service;
    std::string m_account;
    NoteKey m_key;
    std::string m_number;
    QPlainTextEdit* m_text = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_counter = nullptr;
    QWidget* m_conflict_bar = nullptr;
    QPlainTextEdit* m_remote_text = nullptr;
    std::vector<QPushButton*> m_buttons;
    std::string m_accepted;
    std::string m_remote_shown;
    std::optional<std::string> m_notice; ///< a failure message that stays until the next edit or save
    bool m_unsaved = false;
    bool m_closed = false;
    bool m_replacing = false;
    QTimer m_autosave;
};

/// A practice page as the notes see it: its subject code, its question kind and its current question.
class NotesPage {
public:
    virtual ~NotesPage() = default;
    virtual std::string notes_subject_code() const = 0;
    virtual std::string notes_question_kind() const = 0;
    virtual base::Value notes_current_question() const = 0;
    /// A widget of the page, which names the root window.
    virtual QWidget* notes_widget() const = 0;
};

/// `note_key` of a page: the current question unless one is given.
std::optional<NoteKey> note_key(const NotesPage& page, const std::optional<base::Value>& question = std::nullopt,
                                const std::string& kind = {});

/// True unless KARVO_NOTES_ENABLED (default "1") is anything but exactly "1".
bool notes_enabled(const platform::EnvLookup& env = platform::process_env);
/// Creates the root's controller unless it has one; nothing when notes are switched off.
NotesController* configure_notes(QWidget* root, NotesSessionProvider session_provider,
                                 std::shared_ptr<NotesService> service = nullptr, std::string icon_path = {},
                                 const platform::EnvLookup& env = platform::process_env);
/// The controller of the widget's root window, or null.
NotesController* controller_for(QWidget* widget);
/// Tells the service of every live controller that the session changed. Any thread; no window calls.
void notify_session_changed();

/// The badge next to the current question of a subject-66 page opens its note. The page must outlive the
/// widget, whose binding reads the page's current question at every click.
void bind_question_badge(const NotesPage& page, QWidget* widget);
/// Pairs picker buttons with questions by position (number text position + 1) and prefetches the previews.
void bind_picker_notes(const NotesPage& page, const std::vector<QWidget*>& buttons,
                       const std::vector<base::Value>& questions);
/// The drawn note badge of a canvas (the items tagged "cloud_note_badge").
void bind_canvas_badge(const NotesPage& page, ui_kit::Canvas* canvas, NoteKeyProvider key_provider,
                       NoteNumberProvider number_provider);

} // namespace zedo::services
