// The notes window on a real event loop with the notes worker running against an in-process stand-in: the
// editor's fetch, typing, autosave and sync; the sign-in message; one editor per note; the input limit; a save
// that fails; session changes; hover previews; and the switch.

#include <QApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

#include "services/notes/ui/notes_ui.h"
#include "services/notes_fake_backend.h"
#include "support/blocked_folder.h"
#include "support/box_catcher.h"
#include "support/temp_dir.h"
#include "ui_kit/ui/canvas.h"

namespace zedo::services {
namespace {

constexpr const char* kAccount = "13800000001";
const NoteKey kKey{"66", "choice", "q-1"};

// Runs the event loop in short rounds until the condition holds or the time is up, so the limit is
// a ceiling and not a fixed wait. The condition is evaluated many times, and once more for the
// result, so it must be repeatable without side effects.
bool pump_until(const std::function<bool()>& done, int milliseconds = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

std::string text_of(const QLabel* label)
{
    return label->text().toStdString();
}

// Members are built from top to bottom and depend on that order: the backend hooks itself into the
// opener, the provider reads the session under its lock, and the service needs the store, the
// client and the provider. Moving one above what it uses would hand over something not yet built.
class NotesWindowTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    std::shared_ptr<testing::ScriptedHttpsOpener> opener = std::make_shared<testing::ScriptedHttpsOpener>();
    testing::NotesFakeBackend backend{*opener};
    std::mutex session_lock;
    NotesSession session{kAccount, "token-a"};
    // Returns a copy made under the lock, since the notes worker may ask for the session while a
    // test is replacing it.
    NotesSessionProvider provider = [this] {
        std::lock_guard guard(session_lock);
        return session;
    };
    std::filesystem::path store_path = dir / "db" / NOTES_DATABASE_FILE;
    std::shared_ptr<NotesStore> store = std::make_shared<NotesStore>(store_path);
    // The client sends through the same opener the backend answers, so its requests end in the
    // backend's maps and never reach a network.
    std::shared_ptr<NotesService> service =
        std::make_shared<NotesService>(store, std::make_shared<NotesClient>("https://notes.test/", opener), provider);
    std::unique_ptr<QWidget> root = std::make_unique<QWidget>();
    NotesController* controller = nullptr;

    void SetUp() override
    {
        root->resize(900, 600);
        root->show();
        // Answers "1" to every name, which keeps notes switched on whatever the real environment
        // holds.
        const platform::EnvLookup env = [](const std::string&) { return std::optional<std::string>("1"); };
        controller = configure_notes(root.get(), provider, service, "", env);
        ASSERT_NE(controller, nullptr);
    }
    // An editor entry can be null, hence the check. The root goes here, before the members are
    // destroyed, so its child widgets still have a live store and service while they are torn
    // down.
    void TearDown() override
    {
        for (const auto& [id, editor] : controller->editors()) {
            if (editor)
                editor->hide();
        }
        root.reset();
    }
    // Only swaps the value the provider hands out. Tests follow it with controller->poll() to make
    // the controller act on the change at once.
    void set_session(NotesSession next)
    {
        std::lock_guard guard(session_lock);
        session = std::move(next);
    }
    // Needs the backend's lock because requests change the map from the worker. A note that was
    // never stored reads as revision 0, since the lookup creates an empty entry.
    int stored_revision()
    {
        std::lock_guard guard(backend.lock);
        return static_cast<int>(backend.notes["q-1"].revision);
    }
};

TEST_F(NotesWindowTest, OpenFetchTypeAutosaveAndSync)
{
    {
        // The note is seeded before the editor opens so that the first fetch finds it at revision
        // 1. The lock ends with this block; held any longer, it would stall the backend's answer
        // to that fetch.
        std::lock_guard guard(backend.lock);
        backend.notes["q-1"] = {"云端的笔记", 1};
    }
    NoteEditor* editor = controller->open_note(root.get(), kKey, "3");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle().toStdString(), "云端笔记 · 第3题");
    EXPECT_TRUE(editor->isVisible());
    ASSERT_TRUE(pump_until([&] { return editor->text_area()->toPlainText() == QStringLiteral("云端的笔记"); }));
    EXPECT_TRUE(pump_until([&] { return text_of(editor->status_label()) == "已自动同步到云端"; }));
    // The counter counts characters, not bytes: these five take fifteen bytes in UTF-8.
    EXPECT_EQ(text_of(editor->counter_label()), "5 字");

    // Without this the letters might go in front of the fetched text; appended, they give 5 + 3 =
    // 8 characters.
    editor->text_area()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor->text_area(), "abc");
    EXPECT_EQ(text_of(editor->status_label()), "正在自动保存…");
    EXPECT_EQ(text_of(editor->counter_label()), "8 字");
    // The backend adds one to the revision for each accepted save, so 2 shows that the typed
    // text's save was taken on top of revision 1.
    EXPECT_TRUE(pump_until([&] { return stored_revision() == 2; }));
    EXPECT_TRUE(pump_until([&] { return text_of(editor->status_label()) == "已自动同步到云端"; }));
    {
        std::lock_guard guard(backend.lock);
        EXPECT_EQ(backend.notes["q-1"].content, "云端的笔记abc");
    }
    // The same note opens the same editor; closing it saves first and removes it.
    EXPECT_EQ(controller->open_note(root.get(), kKey, "3"), editor);
    EXPECT_EQ(controller->editors().size(), 1u);
    // No events are pumped afterwards, so the editor has to leave the map within the key press
    // itself.
    QTest::keyClick(editor->text_area(), Qt::Key_Escape);
    EXPECT_TRUE(controller->editors().empty());
}

TEST_F(NotesWindowTest, SignedOutOpensNothingAndSaysWhy)
{
    set_session({});
    testing::BoxCatcher catcher;
    // Armed before the call because the message is expected while open_note is running; its title
    // and text are checked as soon as that returns.
    catcher.arm();
    EXPECT_EQ(controller->open_note(root.get(), kKey, "1"), nullptr);
    EXPECT_EQ(catcher.title.toStdString(), "云端笔记");
    EXPECT_EQ(catcher.text.toStdString(), "请先登录账号后使用云端笔记。");
    EXPECT_TRUE(controller->editors().empty());
}

TEST_F(NotesWindowTest, InputPastTheLimitIsRefusedAsAWhole)
{
    NoteEditor* editor = controller->open_note(root.get(), kKey, "");
    // Key presses sent to a read-only text area are ignored, so the test waits until the editor
    // accepts input.
    ASSERT_TRUE(pump_until([&] { return !editor->text_area()->isReadOnly(); }));
    // Fills the note to exactly the limit, which is still allowed. The single "b" after it is the
    // first character over and must leave the length unchanged.
    editor->text_area()->insertPlainText(QString(static_cast<int>(MAX_CONTENT_CHARACTERS), QChar('a')));
    EXPECT_EQ(text_of(editor->counter_label()), "32768 字");
    QTest::keyClicks(editor->text_area(), "b");
    EXPECT_EQ(editor->text_area()->toPlainText().size(), static_cast<int>(MAX_CONTENT_CHARACTERS));
    const std::string limit = "笔记最多 32768 字，本次超限输入未添加。";
    EXPECT_EQ(text_of(editor->status_label()), limit);
    controller->poll(); // the message stays through the next refresh
    EXPECT_EQ(text_of(editor->status_label()), limit);
    // Refused input never became part of the text, so what remains is within the limit and can be
    // saved.
    EXPECT_TRUE(editor->save_now());
    // The store's size is in bytes and the limit in characters; they agree here because each "a"
    // is one byte.
    EXPECT_EQ(store->get_local(kAccount, kKey).content.size(), MAX_CONTENT_CHARACTERS);
}

TEST_F(NotesWindowTest, AFailedSaveKeepsTheEditorAndItsTextAcrossASessionChange)
{
    NoteEditor* editor = controller->open_note(root.get(), kKey, "2");
    ASSERT_TRUE(pump_until([&] { return !editor->text_area()->isReadOnly(); }));
    // Blocked only after the note has loaded and before any text goes in, so opening works but
    // neither the autosave nor closing can write.
    testing::block_folder(store_path.parent_path()); // the store cannot be written now
    editor->text_area()->insertPlainText(QStringLiteral("未保存的内容"));
    // A failed save makes closing fail too: the editor stays, because it holds the only copy of
    // the text.
    EXPECT_FALSE(editor->close_editor());
    EXPECT_EQ(text_of(editor->status_label()), "笔记尚未保存，请检查内容后重试。");
    controller->poll();
    EXPECT_EQ(text_of(editor->status_label()), "笔记尚未保存，请检查内容后重试。");

    set_session({});
    controller->poll();
    EXPECT_FALSE(editor->isVisible()); // hidden, text kept
    EXPECT_TRUE(editor->exists());

    // The same account signs in with another token. The editor still belongs to this account and
    // note, so opening the note shows the same object with its unsaved text.
    set_session({kAccount, "token-b"});
    controller->poll();
    EXPECT_EQ(controller->open_note(root.get(), kKey, "2"), editor);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->text_area()->toPlainText(), QStringLiteral("未保存的内容"));
    testing::unblock_folder(store_path.parent_path());
    NotesStore recreated(store_path);
    // A sign-out with a working store saves and closes the editor.
    set_session({});
    // The same sign-out as before, but now the save succeeds, so the editor may close instead of
    // only being hidden.
    controller->poll();
    EXPECT_TRUE(controller->editors().empty());
    EXPECT_EQ(store->get_local(kAccount, kKey).content, "未保存的内容");
}

TEST_F(NotesWindowTest, ConflictBarOffersBothVersionsAndClearingLeavesNoNote)
{
    NoteEditor* editor = controller->open_note(root.get(), kKey, "6");
    // Loading depends on the worker, so it has to be finished before the service is stopped below.
    ASSERT_TRUE(pump_until([&] { return !editor->text_area()->isReadOnly(); }));
    service->stop(); // the worker stays out of the way while the store is set up by hand
    store->save_local(kAccount, kKey, "本机文本");
    store->record_conflict(kAccount, kKey, QuestionNote{kKey, 4, "", "云端文本"});
    // The store was changed behind the editor's back; the poll makes the editor pick up the row
    // and show the conflict.
    controller->poll();
    // Asks whether the bar would show whenever the editor does, so the result does not depend on
    // the editor's own window being on screen.
    EXPECT_TRUE(editor->conflict_bar()->isVisibleTo(editor));
    EXPECT_EQ(text_of(editor->status_label()), "存在两个版本，请选择要保留的内容");
    EXPECT_EQ(editor->text_area()->toPlainText(), QStringLiteral("本机文本"));
    QTest::mouseClick(editor->button("使用云端版本"), Qt::LeftButton);
    EXPECT_FALSE(editor->conflict_bar()->isVisibleTo(editor));
    EXPECT_EQ(editor->text_area()->toPlainText(), QStringLiteral("云端文本"));
    EXPECT_EQ(store->get_local(kAccount, kKey).revision, 4);

    // Clearing is an ordinary local edit to empty text: the row becomes dirty and waits to be
    // sent. With the worker stopped nothing has been sent, yet the preview already reports no
    // note.
    QTest::mouseClick(editor->button("清空笔记"), Qt::LeftButton);
    EXPECT_EQ(store->get_local(kAccount, kKey).content, "");
    EXPECT_TRUE(store->get_local(kAccount, kKey).dirty);
    EXPECT_FALSE(service->get_preview(kAccount, kKey)->has_note);
    EXPECT_EQ(text_of(editor->counter_label()), "0 字");
}

TEST_F(NotesWindowTest, TextTypedBeforeTheOwnersWindowGoesIsKept)
{
    // The window flag makes this a separate window, while root stays its parent. It can be deleted
    // alone, leaving the controller and root in place.
    auto* home = new QWidget(root.get(), Qt::Window);
    home->show();
    NoteEditor* editor = controller->open_note(home, kKey, "8");
    ASSERT_TRUE(pump_until([&] { return !editor->text_area()->isReadOnly(); }));
    editor->text_area()->insertPlainText(QStringLiteral("随窗口关闭")); // the autosave is still pending
    // No events run between the insert and this delete, so the autosave cannot have fired; the
    // text has to reach the store while the editor is being destroyed.
    delete home;
    EXPECT_TRUE(controller->editors().empty());
    EXPECT_EQ(store->get_local(kAccount, kKey).content, "随窗口关闭");
}

TEST_F(NotesWindowTest, HoverShowsThePreviewAfterADelay)
{
    std::string content;
    for (int line = 1; line <= 12; ++line)
        content += "第" + std::to_string(line) + "行\n";
    store->save_local(kAccount, kKey, content);
    QPushButton button(QStringLiteral("5"), root.get());
    button.show();
    controller->bind_picker_button(&button, kKey, "5");
    // The event is built by hand and sent straight to the button, so the test does not depend on
    // where the real pointer is.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), button.mapToGlobal(QPointF(2, 2)));
    QElapsedTimer since_enter;
    // Started before the event is sent, so the measured time cannot come out shorter than the real
    // delay. The lower bound is 350 × 0.95 = 332.5, cut to whole milliseconds.
    since_enter.start();
    QApplication::sendEvent(&button, &enter);
    EXPECT_EQ(controller->preview_window(), nullptr);
    ASSERT_TRUE(pump_until([&] { return controller->preview_window() != nullptr; }, 10000));
    // Not before the hover delay of 350 ms (a coarse timer may fire up to 5 % early).
    EXPECT_GE(since_enter.elapsed(), 332);
    const QList<QLabel*> labels = controller->preview_window()->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(text_of(labels[0]), "云端笔记 · 第5题");
    const QStringList shown = labels[1]->text().split('\n');
    ASSERT_EQ(shown.size(), 10);
    EXPECT_EQ(shown[8], QStringLiteral("第9行"));
    EXPECT_EQ(shown[9], QStringLiteral("…"));
    QEvent leave(QEvent::Leave);
    // Leaving takes the preview down within the event, without a delay like the one for showing
    // it.
    QApplication::sendEvent(&button, &leave);
    EXPECT_EQ(controller->preview_window(), nullptr);
}

// A practice page of the subject given, whose current question the test sets.
class FakePage : public NotesPage {
public:
    FakePage(std::string code, QWidget* widget) : m_code(std::move(code)), m_widget(widget) {}
    std::string notes_subject_code() const override { return m_code; }
    std::string notes_question_kind() const override { return "basic_operation"; }
    base::Value notes_current_question() const override { return question; }
    QWidget* notes_widget() const override { return m_widget; }
    // Read afresh on each call, so a test can change the question after the page has been bound.
    base::Value question;

private:
    std::string m_code;
    // Not owned: the widget must outlive the page object, as the declaration order in the test
    // below ensures.
    QWidget* m_widget;
};

TEST_F(NotesWindowTest, BadgesOpenTheCurrentQuestionsNote)
{
    QWidget page_widget(root.get());
    FakePage page("66", &page_widget);
    page.question = base::Value(base::Map{{"internal_id", "op-4"}, {"number", 4}});
    QLabel badge(QStringLiteral("4"), &page_widget);
    // No controller is passed in. The page's widget is a child of the root set up by the fixture,
    // and the click is expected to arrive in that root's controller.
    bind_question_badge(page, &badge);
    EXPECT_EQ(badge.cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(&badge, Qt::LeftButton);
    ASSERT_EQ(controller->editors().size(), 1u);
    NoteEditor* editor = controller->editors().begin()->second;
    EXPECT_EQ(editor->key(), (NoteKey{"66", "basic_operation", "op-4"}));
    EXPECT_EQ(editor->windowTitle().toStdString(), "云端笔记 · 第4题");
    // Closed so that the canvas checks below start with no editor; otherwise they could not tell a
    // new one from this one.
    ASSERT_TRUE(editor->close_editor());

    // A canvas badge opens on a release over the tagged items only.
    ui_kit::Canvas canvas(&page_widget);
    canvas.resize(200, 100);
    ui_kit::ItemOptions badge_item;
    badge_item.tags = {"cloud_note_badge"};
    badge_item.fill = "#ffffff";
    // The oval is centred on (25, 25) with a radius of 15, so the first click at (150, 80) misses
    // it and the second hits its middle.
    canvas.create_oval(10, 10, 40, 40, badge_item);
    bind_canvas_badge(page, &canvas, [&page] { return note_key(page); }, [] { return std::string("4"); });
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, QPoint(150, 80));
    EXPECT_TRUE(controller->editors().empty());
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, QPoint(25, 25));
    EXPECT_EQ(controller->editors().size(), 1u);

    // Subject 65 has no notes: nothing is bound.
    FakePage other("65", &page_widget);
    other.question = page.question;
    QLabel plain(QStringLiteral("1"), &page_widget);
    bind_question_badge(other, &plain);
    EXPECT_NE(plain.cursor().shape(), Qt::PointingHandCursor);
}

TEST(NotesSwitch, OnlyTheExactTextOneKeepsNotesOn)
{
    // An unset variable counts as on. Any set value other than "1" turns notes off, even " 1", so
    // the text is compared without trimming.
    const std::vector<std::pair<std::optional<std::string>, bool>> cases = {
        {std::nullopt, true}, {"1", true}, {" 1", false}, {"true", false}, {"0", false}};
    for (const auto& [value, enabled] : cases) {
        const platform::EnvLookup env = [value](const std::string&) { return value; };
        EXPECT_EQ(notes_enabled(env), enabled) << value.value_or("<unset>");
    }
    QWidget root;
    const platform::EnvLookup off = [](const std::string&) { return std::optional<std::string>("0"); };
    // With the switch off, the missing provider and service do not matter, and root is left
    // without a controller.
    EXPECT_EQ(configure_notes(&root, nullptr, nullptr, "", off), nullptr);
    EXPECT_EQ(controller_for(&root), nullptr);
}

TEST(NotesKeysOfPages, KindsIdsAndSubjects)
{
    using base::Value;
    // No kind is passed here, so it comes from the category tag, where "single_choice" becomes
    // "choice".
    const Value tagged(base::Map{{"internal_id", "c-9"}, {"tags", Value(base::Map{{"category", "single_choice"}})}});
    EXPECT_EQ(question_note_key("66", "", tagged)->question_kind, "choice");
    EXPECT_FALSE(question_note_key("65", "", tagged).has_value());
    // Both sources of each part are present to show which wins: source_id over internal_id, and
    // the question's section_code over the kind passed in.
    const Value sectioned(base::Map{{"source_id", "s-1"}, {"internal_id", "i-1"}, {"section_code", "basic_operation"}});
    EXPECT_EQ(question_note_key("66", "choice", sectioned), (NoteKey{"66", "basic_operation", "s-1"}));
    // The last argument outranks everything else: neither "simple_application" nor the section's
    // "basic_operation" is used.
    EXPECT_EQ(question_note_key("66", "simple_application", sectioned, "comprehensive_application")->question_kind,
              "comprehensive_application");
    // The id is also found one level down, inside payload. A number alone, as in the check after
    // it, does not identify a question and gives no key.
    const Value nested(base::Map{{"payload", Value(base::Map{{"internal_id", "p-1"}})}, {"number", 4}});
    EXPECT_EQ(question_note_key("66", "", nested)->question_id, "p-1");
    EXPECT_FALSE(question_note_key("66", "", Value(base::Map{{"number", 4}})).has_value());
    // An id is checked as well as found: one containing a space gives no key.
    EXPECT_FALSE(question_note_key("66", "", Value(base::Map{{"source_id", "bad id"}})).has_value());
}

} // namespace
} // namespace zedo::services
