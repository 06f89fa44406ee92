// Stores that SQLite cannot use at open: each of the learning outbox, the notes and the synchronisation cache,
// damaged the ways a disk or a crash does it, is set aside unchanged, made afresh with the rows that still read,
// works again, and is reported once with its file's name.

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <functional>
#include <mutex>
#include <regex>

#include "base/ids.h"
#include "base/paths.h"
#include "base/text.h"
#include "services/learning/learning_outbox.h"
#include "services/learning/learning_records.h"
#include "services/learning/practice_tracker.h"
#include "services/notes/notes_store.h"
#include "services/store_recovery.h"
#include "services/sync/sync_cache.h"
#include "support/damaged_store.h"
#include "support/temp_dir.h"

namespace zedo::services {
namespace {

namespace fs = std::filesystem;
using base::Value;
using zedo::testing::StoreDamage;
using zedo::testing::Survivors;

constexpr const char* kAccount = "13812345678";
constexpr int kRows = 150;

// Collects what the presenter is handed while a test runs.
class Notices {
public:
    Notices()
    {
        set_store_notice_presenter([this](const SetAsideStore& notice) {
            const std::lock_guard lock(m_mutex);
            m_seen.push_back(notice);
        });
    }
    ~Notices() { set_store_notice_presenter({}); }

    std::vector<SetAsideStore> seen() const
    {
        const std::lock_guard lock(m_mutex);
        return m_seen;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<SetAsideStore> m_seen;
};

// One store as the table drives it: fill it, then open it again and count the old rows it shows, after proving
// that it takes a new row.
struct StoreUnderTest {
    const char* name;
    const char* file;
    const char* index;
    bool first_half_holds_rows; // whether the first half of the filled file holds rows of the counted table
    std::function<void(const fs::path&)> fill;
    std::function<std::optional<SetAsideStore>(const fs::path&, int& old_rows)> reopen;
};

std::string padding(int i)
{
    return std::string(1000, static_cast<char>('a' + i % 26));
}

Value outbox_record(const std::string& device_id, int i)
{
    const double now = learning_system_clock();
    return Value(base::Map{{"event_id", base::uuid4()},
                           {"session_id", base::concat("s", std::to_string(i))},
                           {"device_id", device_id},
                           {"account", kAccount},
                           {"subject_code", "14"},
                           {"kind", "full_bank"},
                           {"event_type", "answer"},
                           {"occurred_at", now},
                           {"started_at", now},
                           {"questions", Value::list({Value(base::Map{{"id", "q"}, {"answer", padding(i)}})})}});
}

StoreUnderTest outbox_store()
{
    return {"learning outbox",
            LEARNING_OUTBOX_FILE,
            "learning_queue_pending",
            true,
            [](const fs::path& path) {
                const LearningOutbox outbox(path);
                for (int i = 0; i < kRows; ++i) {
                    outbox.append(outbox_record(outbox.device_id(), i));
                }
            },
            [](const fs::path& path, int& old_rows) {
                const LearningOutbox outbox(path);
                old_rows = static_cast<int>(outbox.state_counts().get("pending")->as_int64());
                outbox.append(outbox_record(outbox.device_id(), 0));
                EXPECT_EQ(outbox.state_counts().get("pending")->as_int64(), old_rows + 1);
                return outbox.set_aside();
            }};
}

NoteKey note_key(int i)
{
    return NoteKey{"66", "choice", "q-" + std::to_string(i)};
}

StoreUnderTest notes_store()
{
    return {"notes",
            NOTES_DATABASE_FILE,
            "notes_pending",
            true,
            [](const fs::path& path) {
                const NotesStore store(path);
                for (int i = 0; i < kRows; ++i) {
                    store.save_local(kAccount, note_key(i), padding(i));
                }
            },
            [](const fs::path& path, int& old_rows) {
                const NotesStore store(path);
                old_rows = 0;
                for (int i = 0; i <= kRows; ++i) {
                    const LocalNoteRecord row = store.get_local(kAccount, note_key(i));
                    if (row.complete) {
                        EXPECT_EQ(row.content, i < kRows ? padding(i) : "new");
                        ++old_rows;
                    }
                }
                store.save_local(kAccount, note_key(kRows), "new");
                EXPECT_EQ(store.get_local(kAccount, note_key(kRows)).content, "new");
                return store.set_aside();
            }};
}

StoreUnderTest sync_cache_store()
{
    return {"sync cache",
            sync::CACHE_FILE_NAME,
            "idx_sync_entities_type_deleted",
            false,
            [](const fs::path& path) {
                sync::SyncCache cache = sync::SyncCache::open(path);
                for (int i = 0; i < kRows; ++i) {
                    cache.enqueue_retry("pull", Value(padding(i)), i, "", "offline");
                }
            },
            [](const fs::path& path, int& old_rows) {
                sync::SyncCache cache = sync::SyncCache::open(path);
                old_rows = cache.connection().execAndGet("SELECT COUNT(*) FROM sync_retry").getInt();
                cache.enqueue_retry("pull", Value("new"), 0, "", "offline");
                EXPECT_EQ(cache.connection().execAndGet("SELECT COUNT(*) FROM sync_retry").getInt(), old_rows + 1);
                // The cache reports only through the presenter.
                return std::optional<SetAsideStore>();
            }};
}

bool is_kept_name(const fs::path& kept, const std::string& file)
{
    const std::string name = kept.filename().string();
    const std::string prefix = file + ".corrupt-";
    return name.starts_with(prefix) && std::regex_match(name.substr(prefix.size()), std::regex("[0-9a-f]{32}"));
}

TEST(StoreRecovery, EachStoreDamagedAtOpenIsSetAsideMadeAfreshAndReported)
{
    for (const StoreUnderTest& store : {outbox_store(), notes_store(), sync_cache_store()}) {
        for (const zedo::testing::StoreDamageCase& damage : zedo::testing::store_damage_cases()) {
            SCOPED_TRACE(std::string(store.name) + ", " + damage.name);
            const zedo::testing::TempDir dir;
            const fs::path path = dir / store.file;
            store.fill(path);
            const std::string damaged = zedo::testing::damage_store(path, damage.damage, store.index);

            const Notices notices;
            int old_rows = -1;
            const std::optional<SetAsideStore> own = store.reopen(path, old_rows);
            const std::vector<SetAsideStore> seen = notices.seen();
            ASSERT_EQ(seen.size(), 1u);
            const SetAsideStore& notice = seen.front();
            if (own) {
                EXPECT_EQ(own->kept, notice.kept);
            }
            EXPECT_EQ(notice.store, path);
            EXPECT_EQ(notice.kept.parent_path(), path.parent_path());
            EXPECT_TRUE(is_kept_name(notice.kept, store.file)) << notice.kept;
            EXPECT_EQ(zedo::testing::kept_store_content(notice.kept), damaged);
            EXPECT_TRUE(fs::is_regular_file(path));
            EXPECT_NE(set_aside_message(notice).find(path.string()), std::string::npos);
            EXPECT_NE(set_aside_message(notice).find(notice.kept.string()), std::string::npos);

            // What the fresh store shows of the old rows is what could be read and kept.
            switch (damage.survivors) {
            case Survivors::None:
                EXPECT_EQ(notice.rows_kept, 0);
                EXPECT_EQ(old_rows, 0);
                break;
            case Survivors::Some:
                EXPECT_LT(old_rows, kRows);
                EXPECT_LE(old_rows, notice.rows_kept);
                if (store.first_half_holds_rows) {
                    EXPECT_GT(old_rows, 0);
                }
                break;
            case Survivors::All:
                // Only an index was hit: every row of the tables reads and is kept.
                EXPECT_EQ(old_rows, kRows);
                EXPECT_GE(notice.rows_kept, kRows);
                break;
            }

            // The fresh store is usable, so the next open neither sets anything aside nor tells anyone again.
            int again = -1;
            EXPECT_FALSE(store.reopen(path, again));
            EXPECT_EQ(again, old_rows + 1);
            EXPECT_EQ(notices.seen().size(), 1u);
        }
    }
}

TEST(StoreRecovery, UsableAndMissingStoresAreLeftAlone)
{
    const zedo::testing::TempDir dir;
    const Notices notices;
    const auto schema = [](SQLite::Database& db) { db.exec("CREATE TABLE t (v TEXT)"); };
    EXPECT_FALSE(ensure_usable_store(dir / "missing.sqlite3", schema));
    EXPECT_FALSE(fs::exists(dir / "missing.sqlite3"));

    zedo::testing::write_store_bytes(dir / "empty.sqlite3", "");
    EXPECT_FALSE(ensure_usable_store(dir / "empty.sqlite3", schema));
    {
        SQLite::Database db((dir / "good.sqlite3").string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('kept')");
    }
    const std::string before = zedo::testing::file_bytes(dir / "good.sqlite3");
    EXPECT_FALSE(ensure_usable_store(dir / "good.sqlite3", schema));
    EXPECT_EQ(zedo::testing::file_bytes(dir / "good.sqlite3"), before);
    EXPECT_TRUE(notices.seen().empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

// The store lies in a folder named in Chinese, as a Windows user folder may be: SQLite, the set-aside name and
// the journal beside it all name the real folder.
TEST(StoreRecovery, JournalFilesGoWithTheKeptFileAndRowsOfOldColumnsFit)
{
    const zedo::testing::TempDir dir;
    const fs::path folder = dir / base::utf8_path("学习记录 数据");
    fs::create_directories(folder);
    const fs::path path = folder / "store.sqlite3";
    const auto beside = [](const fs::path& file, const char* suffix) {
        return base::utf8_path(base::path_utf8(file) + suffix);
    };
    {
        // An older layout: one column fewer, one the fresh schema does not know.
        SQLite::Database db(base::path_utf8(path), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT, gone TEXT); CREATE INDEX by_name ON items "
                "(name)");
        for (int i = 1; i <= 50; ++i) {
            db.exec("INSERT INTO items (id, name, gone) VALUES (" + std::to_string(i) + ", 'n" + std::to_string(i) +
                    "', 'x')");
        }
    }
    const std::string damaged = zedo::testing::damage_store(path, StoreDamage::BrokenIndex, "by_name");
    zedo::testing::write_store_bytes(beside(path, "-journal"), "");
    const Notices notices;
    const std::optional<SetAsideStore> notice = ensure_usable_store(path, [](SQLite::Database& db) {
        db.exec("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT NOT NULL, added TEXT NOT NULL DEFAULT 'd')");
    });
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->rows_kept, 50);
    EXPECT_EQ(notice->kept.parent_path(), folder);
    EXPECT_EQ(zedo::testing::file_bytes(notice->kept), damaged);
    EXPECT_FALSE(fs::exists(beside(path, "-journal")));
    EXPECT_TRUE(fs::exists(beside(notice->kept, "-journal")));
    EXPECT_NE(set_aside_message(*notice).find(base::path_utf8(notice->kept)), std::string::npos);
    // Nothing was made under a garbled name beside the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    SQLite::Database db(base::path_utf8(path), SQLite::OPEN_READONLY);
    EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM items WHERE name = 'n7' AND added = 'd' AND id = 7").getInt(), 1);
    EXPECT_EQ(db.execAndGet("PRAGMA quick_check").getString(), "ok");
}

// A store emptied while its journal still holds rows (the main file cut to nothing after a crash or a bad copy):
// SQLite would take the empty file for a new store and delete the journal with the rows. The store is set aside
// with its journal unread and untouched, so nothing is lost, and a fresh store takes its place. An empty file
// with an empty journal is a store that was never written: it is used as it is.
TEST(StoreRecovery, AnEmptiedStoreIsSetAsideWithTheJournalThatHoldsItsRows)
{
    const zedo::testing::TempDir dir;
    const auto beside = [](const fs::path& file, const char* suffix) {
        return base::utf8_path(base::path_utf8(file) + suffix);
    };
    const auto schema = [](SQLite::Database& db) { db.exec("CREATE TABLE IF NOT EXISTS t (v TEXT)"); };
    for (const char* suffix : {"-wal", "-journal"}) {
        SCOPED_TRACE(suffix);
        const fs::path path = dir / (std::string("store") + suffix + ".sqlite3");
        std::string journal;
        if (std::string_view(suffix) == "-wal") {
            // Fifty committed rows that live only in the write-ahead log, copied while the writer still runs.
            const fs::path source = dir / (std::string("source") + suffix + ".sqlite3");
            SQLite::Database writer(base::path_utf8(source), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            writer.exec("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; CREATE TABLE t (v TEXT)");
            for (int i = 0; i < 50; ++i)
                writer.exec("INSERT INTO t VALUES ('row " + std::to_string(i) + "')");
            journal = zedo::testing::file_bytes(beside(source, "-wal"));
        } else {
            journal = std::string(512, 'j'); // a rollback journal's bytes
        }
        ASSERT_FALSE(journal.empty());
        zedo::testing::write_store_bytes(path, "");
        zedo::testing::write_store_bytes(beside(path, suffix), journal);

        const Notices notices;
        const std::optional<SetAsideStore> notice = ensure_usable_store(path, schema);
        ASSERT_TRUE(notice);
        EXPECT_EQ(notices.seen().size(), 1u);
        EXPECT_EQ(notice->rows_kept, 0);
        EXPECT_EQ(zedo::testing::file_bytes(notice->kept), "");
        EXPECT_EQ(zedo::testing::file_bytes(beside(notice->kept, suffix)), journal) << "the journal was lost";
        EXPECT_FALSE(fs::exists(beside(path, suffix)));
        SQLite::Database fresh(base::path_utf8(path), SQLite::OPEN_READWRITE);
        fresh.exec("INSERT INTO t VALUES ('new')");
        EXPECT_EQ(fresh.execAndGet("SELECT COUNT(*) FROM t").getInt(), 1);
    }

    const fs::path unwritten = dir / "unwritten.sqlite3";
    zedo::testing::write_store_bytes(unwritten, "");
    zedo::testing::write_store_bytes(beside(unwritten, "-wal"), "");
    EXPECT_FALSE(ensure_usable_store(unwritten, schema));
}

TEST(StoreRecovery, NoticesWaitForAPresenterAndReachItOnce)
{
    const zedo::testing::TempDir dir;
    const fs::path path = dir / "store.sqlite3";
    zedo::testing::write_store_bytes(path, "not a database at all, not even close to one........................"
                                           "......................................................");
    set_store_notice_presenter({});
    ASSERT_TRUE(ensure_usable_store(path, [](SQLite::Database& db) { db.exec("CREATE TABLE t (v)"); }));
    report_set_aside({dir / "app_state.json", dir / "app_state.json.corrupt-0", 0});
    std::vector<fs::path> stores;
    set_store_notice_presenter([&](const SetAsideStore& notice) { stores.push_back(notice.store); });
    EXPECT_EQ(stores, (std::vector<fs::path>{path, dir / "app_state.json"}));
    set_store_notice_presenter([&](const SetAsideStore& notice) { stores.push_back(notice.store); });
    EXPECT_EQ(stores.size(), 2u);
    set_store_notice_presenter({});
}

} // namespace
} // namespace zedo::services
