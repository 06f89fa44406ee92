/*
 * Turns a bank kind into loaded bank data for one subject. A static layout names the choice,
 * operation and chapter sources of each subject code, and load_bank looks up the loader registered
 * for a source's kind and calls it with a request built from that source. A loader either reads
 * below the content root or takes a section out of the catalogue that the caller has already
 * loaded. Three kinds in the layout (wps_basic_operation, wps_web and wps_spreadsheet) are not
 * registered here, so subjects 14 and 15 load only after other code has registered the ones they
 * use.
 */
#include "shell/subject_bank_loaders.h"

#include <mutex>
#include <system_error>

#include "base/errors.h"
#include "base/hash.h"
#include "base/record_text.h"
#include "shell/subject_content.h"
#include "subjects/ai_bank/question_bank.h"
#include "subjects/json_file.h"
#include "subjects/ms_office/chapter_bank.h"
#include "subjects/ms_office/presentation_bank.h"
#include "subjects/ms_office/spreadsheet_bank.h"
#include "subjects/ms_office/word_bank.h"
#include "subjects/office_chapters/bank.h"
#include "subjects/wps_banks/office_level2_bank.h"
#include "subjects/wps_banks/question_bank.h"
#include "wps_presentation_scoring/bank/question_bank.h"
#include "wps_word_scoring/wps_word_bank.h"

namespace fs = std::filesystem;

namespace zedo::shell {

namespace {

using base::ValueError;

// The subject-67 components all come from one file; each is one operation bank.
constexpr const char* LEVEL2_FILE = "wps_office_level2_bank.json";

// Each row is subject code, choice source, operation sources, chapter sources. A source is key,
// kind, file and component; an empty file means the bank comes from the catalogue. Keys must
// differ within one list, because load_banks stores each bank under its key. The fields are views,
// so they may only point at text that lives as long as the program, such as these literals.
const std::vector<SubjectBankLayout>& layouts() {
    static const BankSource basic{"basic", "wps_basic_operation", "wps_basic_operation_bank.json", ""};
    static const BankSource web{"web", "wps_web", "wps_web_question_bank.json", ""};
    static const BankSource ms_word{"word", "ms_word", "ms_word_bank.json", ""};
    static const BankSource ms_sheet{"spreadsheet", "ms_spreadsheet", "ms_spreadsheet_bank.json", ""};
    static const BankSource ms_show{"presentation", "ms_presentation", "ms_presentation_bank.json", ""};
    static const BankSource ms_chapter{"office", "ms_chapter", "ms_chapter_bank.json", ""};
    static const BankSource wps_choice{"", "wps_choice", "wps_question_bank.json", ""};
    static const std::vector<SubjectBankLayout> table = {
        {"14",
         wps_choice,
         {basic, web, {"word", "wps_word", "wps_word_bank.json", ""},
          {"spreadsheet", "wps_spreadsheet", "wps_spreadsheet_bank.json", ""},
          {"presentation", "wps_presentation", "wps_presentation_bank.json", ""}},
         {{"office", "wps_chapter", "wps_chapter_bank.json", ""}}},
        {"15", wps_choice, {basic, web, ms_word, ms_sheet, ms_show}, {ms_chapter}},
        {"18", {"", "ai_choice", "ai_question_bank.json", ""}, {}, {}},
        {"35", {"", "network_choice", "", ""}, {}, {}},
        {"65", {"", "ms65_public_choice", "", ""}, {ms_word, ms_sheet, ms_show}, {ms_chapter}},
        {"66",
         {"", "python66_choice", "", ""},
         {{"basic", "python66_operations", "", "basic_operation_questions"},
          {"simple", "python66_operations", "", "simple_application_questions"},
          {"comprehensive", "python66_operations", "", "comprehensive_application_questions"}},
         {{"choice", "python66_chapters", "", ""}}},
        {"67",
         wps_choice,
         {{"word", "wps_office_level2", LEVEL2_FILE, "word"},
          {"spreadsheet", "wps_office_level2", LEVEL2_FILE, "spreadsheet"},
          {"presentation", "wps_office_level2", LEVEL2_FILE, "presentation"}},
         {}},
    };
    return table;
}

// Goes through _root_path, so a non-canonical name or a link on the way is refused before a loader
// opens the file. Catalogue-based kinds have no file name and do not call this.
fs::path bank_path(const BankLoadRequest& request) {
    return _root_path(request.content_root, request.file);
}

// A raw bank file for an audit; an unreadable file audits as no bank at all, while a damaged one (it is there
// but does not parse) is refused as such, naming the file and the place.
Value raw_bank(const BankLoadRequest& request) {
    subjects::JsonFileRead read = subjects::read_json_file(bank_path(request));
    if (read.damaged) {
        throw *read.damaged;
    }
    // The move is needed because a member of a local object is not moved implicitly on return;
    // without it the whole bank would be copied.
    return std::move(read.value);
}

// With verification the raw file is audited first and then loaded separately, so the audit judges
// the records as written, and a failed audit raises before any bank is returned.
Value load_wps_choice(const BankLoadRequest& request) {
    if (request.verify_assets) {
        const Value report = subjects::audit_wps_question_bank(raw_bank(request), request.content_root);
        if (!report.get("valid")->as_bool()) {
            throw ValueError("WPS choice bank integrity validation failed");
        }
    }
    return subjects::load_wps_question_bank(bank_path(request));
}

// Follows the same two passes as load_wps_choice: audit the raw records, then load the file by its
// path.
Value load_ai_choice(const BankLoadRequest& request) {
    if (request.verify_assets) {
        const Value report = subjects::audit_ai_question_bank(raw_bank(request), request.content_root);
        if (!report.get("valid")->as_bool()) {
            throw ValueError("AI question bank integrity validation failed");
        }
    }
    return subjects::load_ai_question_bank(bank_path(request));
}

// A null from list_member counts as no questions, just like an empty list.
bool has_choice_questions(const Value& bank) {
    const Value* choices = base::list_member(bank, "choice_questions");
    return choices != nullptr && !choices->items().empty();
}

// A choice bank that the catalogue carries; with the package checks it must hold questions.
BankLoader catalog_choice(const char* section, const char* empty_message) {
    // The closure keeps the two pointers, not the text behind them, and it lives in the
    // process-wide table, so callers must pass string literals or other text that is never freed.
    return [section, empty_message](const BankLoadRequest& request) {
        const Value* bank = base::map_member(request.catalog, section);
        // A missing section becomes an empty map here. Only the package checks turn that into an
        // error; an ordinary load returns the empty bank.
        Value result = bank != nullptr ? *bank : Value::map();
        if (request.verify_assets && !has_choice_questions(result)) {
            throw ValueError(empty_message);
        }
        return result;
    };
}

// Returns a reference into the request's catalogue, or to a static empty map so that the fallback
// does not dangle. The result must not be kept longer than the catalogue.
const Value& python_bank(const BankLoadRequest& request) {
    static const Value none = Value::map();
    const Value* bank = base::map_member(request.catalog, "python_question_bank");
    return bank != nullptr ? *bank : none;
}

// An absent list gives an empty list, so a subject-66 bank without a section loads with no records
// instead of failing.
Value python_list(const Value& bank, std::string_view key) {
    const Value* list = base::list_member(bank, key);
    return list != nullptr ? *list : Value::list();
}

// Checks that each image segment's file exists below the root and matches its declared digest. The
// first image that fails ends the check.
void verify_prompt_images(const Value& records, const fs::path& root) {
    for (const auto& record : records.items()) {
        const Value* segments = base::list_member(record, "prompt_segments");
        // The conditional yields a temporary list, which the range-for keeps alive for the whole
        // loop; a record without segments gives no passes.
        for (const auto& segment : segments != nullptr ? segments->items() : Value::Items{}) {
            if (base::member_text(segment, "type") != "image") {
                continue;
            }
            const fs::path image = _root_path(root, base::member_text(segment, "path"));
            std::error_code error;
            // The overload with an error code does not throw, so a path that cannot be examined is
            // reported as a missing image.
            if (!fs::is_regular_file(image, error)) {
                throw ValueError("WPS prompt image is missing");
            }
            // The digests are compared as text, so the bank must spell them exactly as
            // sha256_file_hex does, including letter case.
            if (base::sha256_file_hex(image) != base::member_text(segment, "sha256")) {
                throw ValueError("WPS prompt image digest mismatch");
            }
        }
    }
}

// Runs once for each of the three subject-67 sources, with the same file but another component
// each time. Verification covers the images of that component's records only.
Value load_level2(const BankLoadRequest& request) {
    Value records = subjects::load_wps_office_level2_bank(request.component, bank_path(request));
    if (request.verify_assets) {
        verify_prompt_images(records, request.content_root);
    }
    return records;
}

// The loaders of the banks that this folder and the folders below it read. Folders above the shell register the
// loaders of their own banks at start-up (the composition root does it); until a kind is registered, loading a
// subject that needs it fails with "unsupported bank kind".
void register_built_in(BankLoaderTable& table) {
    // The table comes in as a parameter because this runs while a static of bank_loader_table is
    // being initialised; calling that function from here would re-enter the initialisation, which
    // is undefined behaviour. The kind strings must match those in layouts().
    table.register_loader("wps_choice", load_wps_choice);
    table.register_loader("ai_choice", load_ai_choice);
    table.register_loader("network_choice", catalog_choice("network_question_bank", "network question bank is empty"));
    table.register_loader("ms65_public_choice",
                          catalog_choice("public_foundation_question_bank", "selected subject choice bank is empty"));
    table.register_loader("python66_choice",
                          catalog_choice("python_question_bank", "selected subject choice bank is empty"));
    // The component is the name of the list, so one loader serves three banks: the "simple"
    // source, for example, takes the list "simple_application_questions".
    table.register_loader("python66_operations", [](const BankLoadRequest& request) {
        return python_list(python_bank(request), request.component);
    });
    // The layout leaves the component empty for this kind, so the list name is fixed here.
    table.register_loader("python66_chapters",
                          [](const BankLoadRequest& request) { return python_list(python_bank(request), "chapters"); });
    table.register_loader("wps_office_level2", load_level2);
    table.register_loader("ms_spreadsheet", [](const BankLoadRequest& request) {
        return subjects::load_ms_spreadsheet_bank(bank_path(request), request.verify_assets);
    });
    table.register_loader("ms_presentation", [](const BankLoadRequest& request) {
        return subjects::load_ms_presentation_bank(bank_path(request), request.verify_assets);
    });
    table.register_loader("ms_word", [](const BankLoadRequest& request) {
        return subjects::load_ms_word_bank(bank_path(request), subjects::MS_WORD_EXPECTED_QUESTION_COUNT,
                                           request.verify_assets);
    });
    // The WPS Word and presentation banks always verify their declared files: their loaders take no switch.
    table.register_loader("wps_word", [](const BankLoadRequest& request) {
        return wps_word_scoring::load_wps_word_bank(bank_path(request));
    });
    // The presentation loader reads its bank under the content root that it verifies.
    table.register_loader("wps_presentation", [](const BankLoadRequest& request) {
        // The request's file name is not used, so changing it in the layout does not change what
        // is read.
        return wps_presentation_scoring::load_wps_presentation_bank(request.content_root);
    });
    // The chapter records of every section; the material files are checked under the content root.
    table.register_loader("wps_chapter", [](const BankLoadRequest& request) {
        return subjects::load_wps_chapter_bank(std::nullopt, bank_path(request), request.content_root,
                                               request.verify_assets);
    });
    // The MS chapter records of the sections the bank holds; with verification their files under the content root.
    table.register_loader("ms_chapter", [](const BankLoadRequest& request) {
        return subjects::load_ms_chapter_bank(std::nullopt, bank_path(request), request.content_root,
                                              request.verify_assets);
    });
}

} // namespace

// Takes the lock exclusively. A later registration of the same kind replaces the earlier one,
// while callers that already hold a copy of the old loader keep using it.
void BankLoaderTable::register_loader(std::string kind, BankLoader loader) {
    std::unique_lock lock(m_mutex);
    m_loaders[std::move(kind)] = std::move(loader);
}

// Returns a copy, so the lock is released before the loader runs: a slow load does not block
// registrations, and a replacement cannot destroy a loader in use.
BankLoader BankLoaderTable::loader_for(std::string_view kind) const {
    std::shared_lock lock(m_mutex);
    // The map's transparent comparator lets the view be looked up without building a string.
    const auto found = m_loaders.find(kind);
    if (found == m_loaders.end()) {
        throw ValueError("unsupported bank kind: " + std::string(kind));
    }
    return found->second;
}

// Loaders are never removed, so a true answer stays true; a false one may be outdated as soon as
// the lock is released.
bool BankLoaderTable::supports(std::string_view kind) const {
    std::shared_lock lock(m_mutex);
    return m_loaders.find(kind) != m_loaders.end();
}

BankLoaderTable& bank_loader_table() {
    static BankLoaderTable table;
    // The built-in loaders are registered once, under the thread-safe initialisation of a local static.
    static const bool filled = (register_built_in(table), true);
    (void)filled;
    // Threads that arrive during the first call wait for the fill to finish, so no caller sees a
    // partly filled table.
    return table;
}

// The match is exact, so the caller must pass a trimmed code. The pointer refers to the static
// table and stays valid for the rest of the run.
const SubjectBankLayout* subject_bank_layout(std::string_view subject_code) {
    for (const auto& layout : layouts()) {
        if (layout.subject_code == subject_code) {
            return &layout;
        }
    }
    return nullptr;
}

Value load_bank(const BankSource& source, const std::string& subject_code, const fs::path& root, const Value& catalog,
                bool verify_assets) {
    // The lookup comes first, so an unsupported kind is reported before any file is touched.
    const BankLoader loader = bank_loader_table().loader_for(source.kind);
    // The fields are filled by position and must follow the order in BankLoadRequest. The
    // catalogue is held by reference, so a loader must not keep the request after it returns.
    const BankLoadRequest request{subject_code, root, std::string(source.file), std::string(source.component), catalog,
                                  verify_assets};
    return loader(request);
}

} // namespace zedo::shell
