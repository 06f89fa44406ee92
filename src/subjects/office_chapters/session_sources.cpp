// The source banks whose questions the WPS chapter sessions re-point at their chapters.
#include <map>
#include <mutex>
#include <utility>

#include "base/errors.h"
#include "base/paths.h"
#include "subjects/json_file.h"
#include "subjects/office_chapters/session.h"
#include "subjects/office_chapters/session_detail.h"
#include "wps_presentation_scoring/bank/question_bank.h"
#include "wps_word_scoring/wps_word_bank.h"

namespace zedo::subjects {

namespace fs = std::filesystem;
using base::Value;

namespace {

// Until the spreadsheet bank's own loader registers itself, its questions are read as they stand; the
// spreadsheet session still verifies every file it installs.
Value unvalidated_spreadsheet_questions(const fs::path& asset_root) {
    // The file is read again on each call; source_bank keeps the result.
    const Value bank = read_json_document(base::content_path(asset_root, "wps_spreadsheet_bank.json"));
    const Value* questions = bank.get("questions");
    if (questions == nullptr || !questions->is_list()) {
        throw base::ValueError("WPS spreadsheet bank questions must be a list");
    }
    return *questions;
}

// The mutex guards both maps. The cache key pairs the section with the root path as given, so two
// spellings of one directory are loaded separately.
struct SourceBanks {
    std::mutex mutex;
    std::map<std::string, WpsChapterSourceBankLoader> loaders{
        {"wps_word", [](const fs::path& root) { return wps_word_scoring::load_wps_word_bank(root / "wps_word_bank.json"); }},
        {"wps_spreadsheet", unvalidated_spreadsheet_questions},
        {"wps_presentation", [](const fs::path& root) { return wps_presentation_scoring::load_wps_presentation_bank(root); }},
    };
    std::map<std::pair<std::string, fs::path>, Value> cache;
};

SourceBanks& source_banks() {
    // Built on first use, so a loader can be registered even while other files' static objects are
    // still being initialised.
    static SourceBanks banks;
    return banks;
}

} // namespace

void register_wps_chapter_source_bank_loader(const std::string& section, WpsChapterSourceBankLoader loader) {
    SourceBanks& banks = source_banks();
    const std::lock_guard lock(banks.mutex);
    banks.loaders[section] = std::move(loader);
    // Drops the section's cached questions for every root; otherwise source_bank would go on
    // returning what the replaced loader produced.
    std::erase_if(banks.cache, [&](const auto& entry) { return entry.first.first == section; });
}

namespace chapter_session_detail {

Value source_bank(const std::string& section, const fs::path& asset_root) {
    SourceBanks& banks = source_banks();
    WpsChapterSourceBankLoader loader;
    {
        const std::lock_guard lock(banks.mutex);
        if (const auto found = banks.cache.find({section, asset_root}); found != banks.cache.end()) {
            return found->second;
        }
        // The loader is copied out so that it runs without the lock: a slow load does not hold up
        // other sections, and a loader that registers another one cannot deadlock on the mutex. An
        // unknown section throws std::out_of_range.
        loader = banks.loaders.at(section);
    }
    Value questions = loader(asset_root);
    const std::lock_guard lock(banks.mutex);
    // If another thread has stored the same key meanwhile, emplace leaves that entry in place.
    banks.cache.emplace(std::make_pair(section, asset_root), questions);
    return questions;
}

} // namespace chapter_session_detail

} // namespace zedo::subjects
