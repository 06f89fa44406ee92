#pragma once

// Damage done to a closed SQLite store the ways disks, crashes and stray copies do it, for the tests of the
// stores' recovery at open.

#include <SQLiteCpp/SQLiteCpp.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/paths.h"
#include "support/temp_dir.h"

namespace zedo::testing {

enum class StoreDamage {
    Garbage,    ///< text in place of the database
    Zeros,      ///< the file's length of NUL bytes
    Truncated,  ///< the first half of the file only: the first pages read, the rest is gone
    Folder,     ///< a folder (with a file in it) where the database should be
    BrokenIndex ///< one index page overwritten: the quick check fails, every table row still reads
};

/// How many rows of a damaged store can still be read.
enum class Survivors {
    None,
    Some, ///< those on the pages that are left: fewer than all, how many depends on the store's page layout
    All
};

/// One case of the recovery table.
struct StoreDamageCase {
    StoreDamage damage;
    const char* name;
    Survivors survivors;
};

inline const std::vector<StoreDamageCase>& store_damage_cases()
{
    static const std::vector<StoreDamageCase> cases = {{StoreDamage::Garbage, "garbage", Survivors::None},
                                                       {StoreDamage::Zeros, "zeros", Survivors::None},
                                                       {StoreDamage::Truncated, "truncated", Survivors::Some},
                                                       {StoreDamage::Folder, "folder", Survivors::None},
                                                       {StoreDamage::BrokenIndex, "broken index", Survivors::All}};
    return cases;
}

inline void write_store_bytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

/// Damages the closed store at `path` and returns what now stands there: the file's bytes, or for a folder the
/// text of the file inside it. `index` names the index that BrokenIndex overwrites.
inline std::string damage_store(const std::filesystem::path& path, StoreDamage damage, const std::string& index = {})
{
    namespace fs = std::filesystem;
    int page_size = 4096;
    int index_page = 0;
    {
        // Everything the write-ahead log holds goes into the file first, so that the file alone is the store.
        SQLite::Database db(zedo::base::path_utf8(path), SQLite::OPEN_READWRITE);
        db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        db.exec("PRAGMA journal_mode = DELETE");
        page_size = db.execAndGet("PRAGMA page_size").getInt();
        if (!index.empty()) {
            SQLite::Statement root(db, "SELECT rootpage FROM sqlite_master WHERE type = 'index' AND name = ?");
            root.bind(1, index);
            if (root.executeStep()) {
                index_page = root.getColumn(0).getInt();
            }
        }
    }
    std::string bytes = file_bytes(path);
    switch (damage) {
    case StoreDamage::Garbage:
        bytes.clear();
        for (int i = 0; i < 200; ++i) {
            bytes += "this is not a database, only text written over it. ";
        }
        break;
    case StoreDamage::Zeros:
        bytes.assign(bytes.size(), '\0');
        break;
    case StoreDamage::Truncated:
        bytes.resize(bytes.size() / 2 / page_size * page_size);
        break;
    case StoreDamage::Folder:
        fs::remove(path);
        fs::create_directory(path);
        write_store_bytes(path / "inside.txt", "kept");
        return "kept";
    case StoreDamage::BrokenIndex:
        if (index_page > 0) {
            bytes.replace(static_cast<std::size_t>(index_page - 1) * page_size, page_size,
                          std::string(page_size, '\x5a'));
        }
        break;
    }
    write_store_bytes(path, bytes);
    return bytes;
}

/// What is kept at `kept`: the file's bytes, or for a folder the text of its file.
inline std::string kept_store_content(const std::filesystem::path& kept)
{
    return std::filesystem::is_directory(kept) ? file_bytes(kept / "inside.txt") : file_bytes(kept);
}

} // namespace zedo::testing
