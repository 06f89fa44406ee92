/*
 * Ties cloud notes to one root window: a single event filter turns clicks, keys and hovers on
 * bound widgets into open editors or previews. Badges and canvases lead through open_badge to
 * open_note, while picker buttons start a delayed hover. A single-shot timer drives poll, which
 * compares sessions, refreshes the current account's editors and retries a waiting preview.
 * Session changes arrive by two routes: notify_session_changed tells the services from any thread,
 * and poll handles the widgets. close ends it all and runs at the latest from the destructor.
 */
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <algorithm>
#include <mutex>

#include "services/notes/ui/notes_ui.h"
#include "ui_kit/ui/canvas.h"

namespace zedo::services {
namespace {

constexpr int kMinPollMs = 25;
constexpr int kHoverDelayMs = 350;
// Both controller_for and configure_notes find the controller by this object name, so it must be
// set on every instance.
constexpr const char* kControllerName = "_notes_controller";
constexpr const char* kSignInFirst = "请先登录账号后使用云端笔记。";

// The services of the live controllers: the one part of a controller that other threads touch.
struct LiveControllers {
    std::mutex lock;
    std::vector<std::weak_ptr<NotesService>> services;
};

LiveControllers& live()
{
    static LiveControllers instance;
    return instance;
}

void join_live(const std::shared_ptr<NotesService>& service)
{
    LiveControllers& all = live();
    std::lock_guard lock(all.lock);
    all.services.push_back(service);
}

void leave_live(const NotesService* service)
{
    LiveControllers& all = live();
    std::lock_guard lock(all.lock);
    // Entries whose service has already gone are dropped in the same pass.
    std::erase_if(all.services, [service](const std::weak_ptr<NotesService>& weak) {
        const auto held = weak.lock();
        return !held || held.get() == service;
    });
}

QWidget* top_root(QWidget* widget)
{
    QWidget* root = widget;
    while (root != nullptr && root->parentWidget() != nullptr)
        root = root->parentWidget();
    return root;
}

} // namespace

// The root becomes the Qt parent and so owns the controller. A poll interval below the minimum is
// raised, so 10 becomes 25 ms. Without a service, one is built on a new store with the same
// session provider.
NotesController::NotesController(QWidget* root, NotesSessionProvider session_provider,
                                 std::shared_ptr<NotesService> service, std::string icon_path, int poll_ms)
    : QObject(root), m_root(root), m_session_provider(std::move(session_provider)), m_service(std::move(service)),
      m_icon_path(std::move(icon_path)), m_poll_ms(std::max(kMinPollMs, poll_ms))
{
    setObjectName(kControllerName);
    if (!m_service)
        m_service = std::make_shared<NotesService>(std::make_shared<NotesStore>(), nullptr, m_session_provider);
    // Taken before the first poll, which would otherwise see the existing sign-in as a change and
    // suspend editors.
    m_last_session = session();
    join_live(m_service);
    m_hover_timer.setSingleShot(true);
    connect(&m_hover_timer, &QTimer::timeout, this, [this] { show_preview(); });
    m_poll_timer.setSingleShot(true);
    connect(&m_poll_timer, &QTimer::timeout, this, [this] { poll(); });
    m_service->start();
    m_poll_timer.start(m_poll_ms);
}

NotesController::~NotesController()
{
    // The root window is going: its children (this controller first, the editors after) are deleted now.
    close();
}

// Gives either a full session or an empty one. An account without a token counts as signed out, so
// callers need only test the account.
NotesSession NotesController::session() const
{
    try {
        NotesSession current = m_session_provider ? m_session_provider() : NotesSession{};
        if (!current.account.empty() && !current.token.empty())
            return current;
    } catch (...) {
        // A provider that fails reads as signed out.
    }
    return {};
}

void NotesController::poll()
{
    if (m_closed)
        return;
    const NotesSession current = session();
    if (current != m_last_session) {
        m_service->session_changed();
        m_last_session = current;
        hide_preview();
        // Iterates over a copy because suspend can close an editor, and forget_editor then erases
        // its entry from m_editors in the middle of the loop.
        const auto editors = m_editors;
        for (const auto& [id, editor] : editors) {
            if (editor)
                editor->suspend();
        }
    }
    const auto editors = m_editors;
    for (const auto& [id, editor] : editors) {
        // Editors left hidden for another account after a failed save are skipped; they keep their
        // text until that account opens the note again.
        if (editor && editor->exists() && editor->account() == current.account)
            editor->refresh();
    }
    // An active timer means the hover delay is still running, and showing now would cut it short.
    // Once it has run out, each poll updates the preview or looks again for a missing one.
    if (m_hover && !m_hover_timer.isActive())
        show_preview();
    // Restarted only after the work is done, so a slow poll delays the next one instead of piling
    // up.
    m_poll_timer.start(m_poll_ms);
}

// Gives one editor per account and question, resuming a living one before making another. Returns
// null when nobody is signed in.
NoteEditor* NotesController::open_note(QWidget* owner, const NoteKey& key, const std::string& number)
{
    const NoteKey note_key = normalize_key(key);
    const std::string account = session().account;
    if (account.empty()) {
        QMessageBox::information(owner, QStringLiteral("云端笔记"), QString::fromUtf8(kSignInFirst));
        return nullptr;
    }
    hide_preview();
    // The account is part of the id, so the same question opened under two accounts has two
    // separate editors.
    const EditorId id{account, note_key.subject_code, note_key.question_kind, note_key.question_id};
    NoteEditor* editor = nullptr;
    if (auto found = m_editors.find(id); found != m_editors.end() && found->second && found->second->exists()) {
        editor = found->second;
        editor->resume();
    } else {
        editor = new NoteEditor(*this, owner, account, note_key, number);
        m_editors[id] = editor;
    }
    try {
        m_service->request_note(account, note_key);
    } catch (const std::exception&) {
        // The editor shows what the store holds; the fetch is asked for again at the next opening.
    }
    editor->refresh();
    return editor;
}

void NotesController::forget_editor(const NoteEditor* editor)
{
    // Entries whose editor pointer has become null go too.
    std::erase_if(m_editors, [editor](const auto& entry) { return entry.second == editor || !entry.second; });
}

// The providers run at click time, not here, so a badge follows whichever question is current.
// Binding a widget again replaces its providers.
void NotesController::bind_badge(QWidget* widget, NoteKeyProvider key_provider, NoteNumberProvider number_provider)
{
    widget->setCursor(Qt::PointingHandCursor);
    // Without keyboard focus the widget would not receive the Return and Space presses handled in
    // eventFilter.
    widget->setFocusPolicy(Qt::StrongFocus);
    m_badges[widget] = Badge{std::move(key_provider), std::move(number_provider)};
    widget->installEventFilter(this);
    connect(widget, &QObject::destroyed, this, [this](QObject* gone) { m_badges.erase(gone); });
}

void NotesController::bind_picker_button(QWidget* widget, const NoteKey& key, const std::string& number)
{
    m_pickers[widget] = {normalize_key(key), number};
    widget->installEventFilter(this);
    connect(widget, &QObject::destroyed, this, [this](QObject* gone) {
        m_pickers.erase(gone);
        // During destruction the hover's pointer may already read as null, so null counts as a
        // match as well.
        if (m_hover && (!m_hover->widget || m_hover->widget == gone))
            hide_preview();
    });
}

void NotesController::bind_canvas_badge(ui_kit::Canvas* canvas, NoteKeyProvider key_provider,
                                        NoteNumberProvider number_provider)
{
    // Unlike bind_badge, a second binding is ignored and the first providers stay.
    if (canvas == nullptr || m_canvases.contains(canvas))
        return;
    m_canvases[canvas] = Badge{std::move(key_provider), std::move(number_provider)};
    // Qt otherwise sends moves only while a button is held, and the hand cursor would not appear
    // on a plain hover.
    canvas->setMouseTracking(true);
    canvas->installEventFilter(this);
    connect(canvas, &QObject::destroyed, this, [this](QObject* gone) { m_canvases.erase(gone); });
}

void NotesController::open_badge(QWidget* over, const Badge& badge)
{
    const std::optional<NoteKey> key = badge.key_provider ? badge.key_provider() : std::nullopt;
    if (!key)
        return;
    open_note(over->window(), *key, badge.number_provider ? badge.number_provider() : std::string());
}

void NotesController::enter_picker(QWidget* widget)
{
    // Drops the previous button's hover and timer, so sweeping across the picker restarts the 350
    // ms delay at each button.
    hide_preview();
    const std::string account = session().account;
    const auto found = m_pickers.find(widget);
    if (account.empty() || found == m_pickers.end())
        return;
    m_hover = Hover{widget, account, found->second.first, found->second.second};
    m_hover_timer.start(kHoverDelayMs);
}

bool NotesController::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (auto badge = m_badges.find(watched); badge != m_badges.end()) {
        const bool click = type == QEvent::MouseButtonRelease &&
                           static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        const bool key = type == QEvent::KeyPress && (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
                                                      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space);
        if (click || key) {
            // Copied because open_note may show a modal message box; its event loop can destroy
            // the widget, whose entry would then be erased while in use.
            const Badge copy = badge->second;
            open_badge(static_cast<QWidget*>(watched), copy);
            return true; // the event goes no further
        }
    }
    if (m_pickers.contains(watched)) {
        if (type == QEvent::Enter)
            enter_picker(static_cast<QWidget*>(watched));
        else if (type == QEvent::Leave && m_hover && m_hover->widget == watched)
            hide_preview();
    }
    if (auto canvas = m_canvases.find(watched); canvas != m_canvases.end()) {

        auto* drawn = static_cast<ui_kit::Canvas*>(watched);
        if (type == QEvent::MouseMove || type == QEvent::MouseButtonRelease) {
            const QPointF at = static_cast<QMouseEvent*>(event)->position();
            // A canvas badge is a drawn item, not a widget, so it is found by position and tag.
            // Moves only change the cursor and still reach the canvas; a left release on the badge
            // is consumed.
            const std::optional<int> hit = drawn->find_at(at.x(), at.y());
            const ui_kit::CanvasItem* item = hit ? drawn->item(*hit) : nullptr;
            const bool inside = item != nullptr && item->has_tag("cloud_note_badge");
            if (type == QEvent::MouseMove) {
                inside ? drawn->setCursor(Qt::PointingHandCursor) : drawn->unsetCursor();
            } else if (inside && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                const Badge copy = canvas->second;
                open_badge(drawn, copy);
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

// Later calls return at once. The editors close first because their last save goes through the
// service, which is stopped afterwards.
void NotesController::close()
{
    if (m_closed)
        return;
    m_closed = true;
    hide_preview();
    const auto editors = m_editors;
    for (const auto& [id, editor] : editors) {
        if (editor)
            editor->close_editor();
    }
    m_poll_timer.stop();
    m_service->stop();
    leave_live(m_service.get());
}

bool notes_enabled(const platform::EnvLookup& env)
{
    // Notes are on when the variable is unset or exactly "1"; "0" or an empty value turns them
    // off.
    return env("KARVO_NOTES_ENABLED").value_or("1") == "1";
}

// Climbs to the topmost parent and looks only at its direct children. Null means notes were not
// configured for that window, and the binding functions then do nothing.
NotesController* controller_for(QWidget* widget)
{
    QWidget* root = top_root(widget);
    if (root == nullptr)
        return nullptr;
    return root->findChild<NotesController*>(kControllerName, Qt::FindDirectChildrenOnly);
}

// Safe to call repeatedly for one root: the existing controller is returned and the new arguments
// are ignored.
NotesController* configure_notes(QWidget* root, NotesSessionProvider session_provider,
                                 std::shared_ptr<NotesService> service, std::string icon_path,
                                 const platform::EnvLookup& env)
{
    if (!notes_enabled(env) || root == nullptr)
        return nullptr;
    if (NotesController* existing = root->findChild<NotesController*>(kControllerName, Qt::FindDirectChildrenOnly))
        return existing;
    // Sign-in changes reach the services through the signed-in state's listeners, from any thread.
    static std::once_flag listening;
    // All roots in the process share one listener, since notify_session_changed already reaches
    // every live service.
    std::call_once(listening, [] { add_session_listener([] { notify_session_changed(); }); });
    return new NotesController(root, std::move(session_provider), std::move(service), std::move(icon_path));
}

void notify_session_changed()
{
    std::vector<std::shared_ptr<NotesService>> services;
    {
        LiveControllers& all = live();
        std::lock_guard lock(all.lock);
        for (const auto& weak : all.services) {
            if (auto service = weak.lock())
                services.push_back(std::move(service));
        }
    }
    // Called after the lock is released, so service code cannot block join_live or leave_live. The
    // strong pointers keep each service alive even if its controller closes meanwhile.
    for (const auto& service : services)
        service->session_changed();
}

} // namespace zedo::services
