// The notes window's part in a program update's restart: its editor and preview windows may stay open, every
// open note is saved, and a note that cannot be saved refuses the restart with the message the user sees.

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/cloud_services_start.h"
#include "services/notes/ui/notes_ui.h"
#include "services/notes_fake_backend.h"
#include "services/program_update/program_update_run.h"
#include "support/blocked_folder.h"
#include "support/temp_dir.h"

namespace zedo::app {
namespace {

bool pump_until(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 20000) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

TEST(ProgramUpdateNotesTest, OpenEditorsAreAllowedAndSavedAndAFailedSaveRefuses)
{
    const ProgramUpdateNotes notes = program_update_notes();
    {
        // No notes controller: nothing to allow, nothing to save.
        QWidget bare;
        bare.show();
        EXPECT_TRUE(notes.open_windows(&bare).empty());
        EXPECT_NO_THROW(notes.save_notes_before_restart(&bare));
    }

    testing::TempDir dir;
    auto opener = std::make_shared<testing::ScriptedHttpsOpener>();
    testing::NotesFakeBackend backend{*opener};
    const services::NotesSessionProvider provider = [] { return services::NotesSession{"13800000001", "token"}; };
    const std::filesystem::path store_path = dir / "db" / services::NOTES_DATABASE_FILE;
    auto store = std::make_shared<services::NotesStore>(store_path);
    auto service = std::make_shared<services::NotesService>(
        store, std::make_shared<services::NotesClient>("https://notes.test/", opener), provider);
    const platform::EnvLookup env = [](const std::string&) { return std::optional<std::string>("1"); };
    // The window goes first, and with it the notes worker, before the store and the folder it writes in.
    QWidget root;
    root.show();
    services::NotesController* controller = services::configure_notes(&root, provider, service, "", env);
    ASSERT_NE(controller, nullptr);
    const services::NoteKey key{"66", "choice", "q-1"};
    services::NoteEditor* editor = controller->open_note(&root, key, "1");
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(pump_until([&] { return !editor->text_area()->isReadOnly(); }));

    const std::vector<const QWidget*> allowed = notes.open_windows(&root);
    EXPECT_NE(std::find(allowed.begin(), allowed.end(), editor->window()), allowed.end());

    // Typed but not yet autosaved: the restart stores it.
    editor->text_area()->insertPlainText(QStringLiteral("重启前的笔记"));
    EXPECT_NO_THROW(notes.save_notes_before_restart(&root));
    EXPECT_EQ(store->get_local("13800000001", key).content, "重启前的笔记");

    // A store that cannot be written holds the restart with the user's message.
    testing::block_folder(store_path.parent_path());
    editor->text_area()->insertPlainText(QStringLiteral("又改了"));
    try {
        notes.save_notes_before_restart(&root);
        FAIL() << "an unsaved note must refuse the restart";
    } catch (const services::RestartRefusedError& error) {
        EXPECT_EQ(std::string(error.what()), services::NOTES_NOT_SAVED_MESSAGE);
    }
    editor->hide();
}

} // namespace
} // namespace zedo::app
