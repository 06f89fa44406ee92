// The application's restart preparation for a program update: the windows first, then the notes.

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include "app/program_update_start.h"
#include "shell/ui/program_update_controller.h"

namespace zedo::app {
namespace {

// Runs the restart preparation from program_update_options on a root window, with notes callbacks
// that allow one note window and count the saves. The steps build on each other: the save count
// and save_fails carry over from one call to the next.
TEST(ProgramUpdateStartTest, TheRestartChecksTheWindowsBeforeSavingTheNotes)
{
    QWidget root;
    root.show();
    auto* note = new QWidget(&root, Qt::Window);
    note->show();
    int saves = 0;
    bool save_fails = false;
    ProgramUpdateNotes notes;
    notes.open_windows = [note](QWidget*) { return std::vector<const QWidget*>{note}; };
    notes.save_notes_before_restart = [&](QWidget* given) {
        EXPECT_EQ(given, &root);
        // Counted before the throw, so a failed save shows too: 1 after the first run, 2 after the
        // failing one.
        ++saves;
        if (save_fails) {
            throw services::RestartRefusedError(std::string(services::NOTES_NOT_SAVED_MESSAGE));
        }
    };
    const shell::ProgramUpdateControllerOptions options = program_update_options("/install", {}, notes);
    ASSERT_TRUE(options.restart_preparation);
    EXPECT_TRUE(options.icon_function);

    options.restart_preparation(&root, nullptr);
    EXPECT_EQ(saves, 1) << "the open note editor is allowed and its notes are saved";

    save_fails = true;
    EXPECT_THROW(options.restart_preparation(&root, nullptr), services::RestartRefusedError);
    EXPECT_EQ(saves, 2);

    // This window is not in the open_windows list. As save_fails is still set, a save tried first
    // would throw the notes message instead.
    auto* practice = new QWidget(&root, Qt::Window);
    practice->show();
    try {
        options.restart_preparation(&root, nullptr);
        FAIL() << "an open practice holds the restart";
    } catch (const services::RestartRefusedError& error) {
        EXPECT_EQ(std::string(error.what()), services::HOME_NOT_IDLE_MESSAGE);
    }
    EXPECT_EQ(saves, 2) << "nothing is saved while the restart is refused";

    // Without a notes window only the windows are checked.
    practice->hide();
    // These options get no callbacks to allow the note window, so it is hidden as well.
    note->hide();
    EXPECT_NO_THROW(program_update_options("/install").restart_preparation(&root, nullptr));
}

} // namespace
} // namespace zedo::app
