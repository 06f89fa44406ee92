// The notes store's merge rules: local changes, service reads, acknowledgements, conflicts and previews.

#include <gtest/gtest.h>

#include "base/errors.h"
#include "services/notes/notes_store.h"
#include "support/temp_dir.h"

namespace zedo::services {
namespace {

constexpr const char* kAccount = "13800000001";
const NoteKey kKey{"66", "choice", "q-1"};

// The time text is derived from the revision, so remote(5, "cloud") carries "t5". The key is fixed
// to kKey; tests of other keys change the result or build a QuestionNote themselves.
QuestionNote remote(std::int64_t revision, const std::string& content)
{
    return QuestionNote{kKey, revision, "t" + std::to_string(revision), content};
}

// googletest builds a new fixture object for each test, so no rows carry over between tests. The
// directory is declared before the store because members are built in order and destroyed in
// reverse: the store's path needs it first, and the store is gone before it is.
class NotesStoreTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    NotesStore store{dir / "sub" / NOTES_DATABASE_FILE};

    // Reads the store again on each call, so an expectation sees the state after the latest
    // operation and not an earlier copy.
    LocalNoteRecord row() { return store.get_local(kAccount, kKey); }
};

TEST_F(NotesStoreTest, AccountsAndStatusesAreChecked)
{
    EXPECT_EQ(account_key("10000000000"), "10000000000");
    // An account is eleven digits starting with 1. The refused ones are ten digits long, start
    // with 2, end in a letter after ten digits, or are empty.
    for (const char* account : {"1000000000", "20000000000", "1000000000a", ""}) {
        EXPECT_THROW(store.get_local(account, kKey), base::ValueError) << account;
    }
    EXPECT_THROW(store.set_status(kAccount, kKey, "lost"), base::ValueError);
    EXPECT_THROW(store.resolve_conflict(kAccount, kKey, "both"), base::ValueError);
    // One character past the limit is enough to be refused.
    EXPECT_THROW(store.save_local(kAccount, kKey, std::string(MAX_CONTENT_CHARACTERS + 1, 'a')), base::ValueError);
}

TEST_F(NotesStoreTest, MissingRowReadsAsDefaultsAndStatusRowIsIncomplete)
{
    const LocalNoteRecord empty = row();
    EXPECT_EQ(empty.status, "saved");
    EXPECT_FALSE(empty.complete || empty.dirty || empty.conflict);
    // Setting a status creates a row without any note content, which is why complete stays false
    // although the status is now stored.
    store.set_status(kAccount, kKey, "syncing");
    EXPECT_EQ(row().status, "syncing");
    EXPECT_FALSE(row().complete); // the editor shows it as loading
}

TEST_F(NotesStoreTest, SavingTheSameTextTwiceRaisesTheLocalRevisionOnce)
{
    store.save_local(kAccount, kKey, "a");
    store.save_local(kAccount, kKey, "a");
    // The second save brings no new text, so the revision stays at 1; "b" then moves it to 2.
    // Acknowledgements compare against this number, so it has to change only with the text.
    EXPECT_EQ(row().local_revision, 1);
    EXPECT_TRUE(row().dirty);
    EXPECT_EQ(row().status, "pending");
    store.save_local(kAccount, kKey, "b");
    EXPECT_EQ(row().local_revision, 2);
    // Another account's note is apart.
    EXPECT_EQ(store.get_local("13800000002", kKey).local_revision, 0);
}

TEST_F(NotesStoreTest, ApplyRemoteCases)
{
    store.apply_remote(kAccount, kKey, remote(5, "cloud"));
    EXPECT_EQ(row().content, "cloud");
    EXPECT_TRUE(row().complete);
    store.apply_remote(kAccount, kKey, remote(4, "older")); // a stale read changes nothing
    EXPECT_EQ(row().content, "cloud");
    EXPECT_EQ(row().revision, 5);

    // The row is now dirty on top of service revision 5, the base that the next two reads are
    // measured against.
    store.save_local(kAccount, kKey, "mine");
    store.apply_remote(kAccount, kKey, remote(5, "cloud")); // same base revision: waits to be sent
    EXPECT_TRUE(row().dirty);
    EXPECT_FALSE(row().conflict);

    store.apply_remote(kAccount, kKey, remote(6, "mine")); // the service already holds the local text
    EXPECT_FALSE(row().dirty);
    EXPECT_FALSE(row().conflict);
    EXPECT_EQ(row().status, "saved");
    EXPECT_EQ(row().revision, 6);

    // Dirty text based on revision 6 meets revision 7 with different text. Neither side may be
    // lost, so the local text stays in content and the service's goes to remote_content.
    store.save_local(kAccount, kKey, "mine again");
    store.apply_remote(kAccount, kKey, remote(7, "theirs"));
    EXPECT_TRUE(row().conflict);
    EXPECT_EQ(row().status, "conflict");
    EXPECT_EQ(row().content, "mine again");
    EXPECT_EQ(row().remote_content, "theirs");
    EXPECT_TRUE(store.pending(kAccount).empty()); // a conflict is not sent

    store.save_local(kAccount, kKey, "still mine"); // a local change keeps the conflict
    EXPECT_EQ(row().status, "conflict");
    // "offline" is accepted as a status, but a row in conflict goes on reporting the conflict
    // until it is resolved.
    store.set_status(kAccount, kKey, "offline");
    EXPECT_EQ(row().status, "conflict");
}

TEST_F(NotesStoreTest, ApplyRemoteRefusesANoteOfAnotherKey)
{
    QuestionNote other = remote(1, "x");
    // Only the question id differs from the key passed in, and that alone must be enough for a
    // refusal, or one question's text could land in another's row.
    other.key.question_id = "q-2";
    EXPECT_THROW(store.apply_remote(kAccount, kKey, other), AuthClientError);
}

TEST_F(NotesStoreTest, AcknowledgeAfterAnotherEditStaysPendingOnTheNewRevision)
{
    // The returned record keeps local revision 1 while the next save moves the row to 2.
    // Acknowledging 1 therefore takes over service revision 1 as the new base but leaves the row
    // dirty; only the acknowledgement carrying local revision 2 clears it.
    const LocalNoteRecord sent = store.save_local(kAccount, kKey, "one");
    store.save_local(kAccount, kKey, "one two"); // typed while the save was under way
    store.acknowledge(kAccount, kKey, sent.local_revision, remote(1, "one"));
    EXPECT_TRUE(row().dirty);
    EXPECT_EQ(row().status, "pending");
    EXPECT_EQ(row().revision, 1);
    store.acknowledge(kAccount, kKey, row().local_revision, remote(2, "one two"));
    EXPECT_FALSE(row().dirty);
    EXPECT_EQ(row().status, "saved");
    store.acknowledge(kAccount, kKey, row().local_revision, remote(1, "old")); // older than the row
    EXPECT_EQ(row().revision, 2);
}

TEST_F(NotesStoreTest, ResolveConflictBothWays)
{
    for (const std::string choice : {"cloud", "local"}) {
        // Each choice gets its own question id, "r-cloud" or "r-local", because both passes share
        // one store.
        const NoteKey key{"66", "choice", "r-" + choice};
        store.apply_remote(kAccount, key, QuestionNote{key, 1, "", "base"});
        store.save_local(kAccount, key, "local text");
        store.record_conflict(kAccount, key, QuestionNote{key, 3, "", "cloud text"});
        const LocalNoteRecord resolved = store.resolve_conflict(kAccount, key, choice);
        EXPECT_FALSE(resolved.conflict);
        EXPECT_FALSE(resolved.remote_content.has_value());
        // The base moves from 1 to 3 whichever text is kept. With "local" the row also stays
        // dirty, so the kept text is sent on top of revision 3.
        EXPECT_EQ(resolved.revision, 3) << choice;
        EXPECT_EQ(resolved.content, choice == "cloud" ? "cloud text" : "local text");
        EXPECT_EQ(resolved.status, choice == "cloud" ? "saved" : "pending");
        EXPECT_EQ(resolved.dirty, choice == "local");
        EXPECT_EQ(store.get_local(kAccount, key).content, resolved.content);
    }
    // A note that is not in conflict comes back unchanged.
    EXPECT_EQ(store.resolve_conflict(kAccount, kKey, "cloud").status, "saved");
}

TEST_F(NotesStoreTest, PendingKeepsCreationOrder)
{
    const NoteKey second{"66", "basic_operation", "b"};
    store.save_local(kAccount, second, "2");
    store.save_local(kAccount, kKey, "1");
    // Editing the first note again must not move it behind the second: the order comes from when a
    // row was created, not from its last change.
    store.save_local(kAccount, second, "2b");
    const std::vector<LocalNoteRecord> rows = store.pending(kAccount);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].key, second);
    EXPECT_EQ(rows[1].key, kKey);
}

TEST_F(NotesStoreTest, PreviewsPreferTheNewerAndADirtyLocalNote)
{
    EXPECT_FALSE(store.get_preview(kAccount, kKey).has_value());
    store.apply_previews(kAccount, {NotePreview{kKey, 4, "t4", "stored", true, std::nullopt}});
    store.apply_previews(kAccount, {NotePreview{kKey, 3, "t3", "older", true, std::nullopt}});
    EXPECT_EQ(store.get_preview(kAccount, kKey)->preview, "stored");

    // The full note has revision 2 and the stored preview revision 4, so a clean local row loses
    // to the preview.
    store.apply_remote(kAccount, kKey, remote(2, "local base"));
    EXPECT_EQ(store.get_preview(kAccount, kKey)->preview, "stored"); // the stored preview is newer
    // Being dirty outranks the revision: this text is still based on revision 2, yet it replaces
    // the preview of revision 4.
    store.save_local(kAccount, kKey, std::string(700, 'x'));
    const NotePreview local = *store.get_preview(kAccount, kKey);
    EXPECT_EQ(local.preview.size(), PREVIEW_CHARACTERS); // a dirty local note wins, cut to 600 characters
    EXPECT_EQ(local.dirty, true);

    store.save_local(kAccount, kKey, "");
    // The acknowledgement makes the row clean at revision 5, above the stored preview's 4, so the
    // empty note has to win by revision rather than by being dirty.
    store.acknowledge(kAccount, kKey, row().local_revision, remote(5, ""));
    EXPECT_FALSE(store.get_preview(kAccount, kKey)->has_note); // a cleared note has none
}

} // namespace
} // namespace zedo::services
