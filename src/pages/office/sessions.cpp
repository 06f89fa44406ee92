/*
 * Finds the record of an office question, makes the session that fits it and scores a candidate
 * file with that session. score_office_candidate loads the subject's banks in turn, and the bank
 * that holds the id decides, together with the subject code, the session kind. make_office_session
 * then adds missing file lists to the record before it constructs the session. The steps on a
 * session have a fixed order: materials are extracted, the candidate is copied into place, then
 * the score is taken. Bank loaders live in a shared table that is filled on first need.
 */
#include "pages/office/sessions.h"

#include "base/atomic_file.h"
#include "base/errors.h"
#include "base/hash.h"
#include "base/paths.h"
#include "base/record_text.h"
#include "shell/subject_bank_loaders.h"
#include "subjects/ms65/content.h"
#include "subjects/ms_office/presentation_session.h"
#include "subjects/ms_office/spreadsheet_session.h"
#include "subjects/ms_office/word_session.h"
#include "wps_presentation_scoring/bank/wps_presentation_session.h"
#include "wps_spreadsheet_scoring/bank/engine.h"
#include "wps_spreadsheet_scoring/bank/wps_spreadsheet_bank.h"
#include "wps_word_scoring/wps_word_session.h"

namespace zedo::pages {

namespace fs = std::filesystem;
using base::Value;
using wps_spreadsheet_scoring::make_session;
using wps_spreadsheet_scoring::OperationQuestionSession;

namespace {

/// The declaration of the regular files below a snapshot folder of the content root ({path, sha256, size}, by
/// relative path); links and other entries are left out. A missing folder declares nothing.
Value declared_files(const fs::path& content_root, const std::string& folder)
{
    Value files = Value::list();
    const fs::path root = content_root / base::utf8_path(folder);
    std::error_code error;
    // The empty name needs its own test: joined to the content root it would name the root itself,
    // and all its files would be declared. With the error code, a failed folder check counts as
    // "not a folder" instead of throwing.
    if (folder.empty() || !fs::is_directory(root, error))
        return files;
    for (const base::WalkEntry& entry : base::walk_tree(root)) {
        if (entry.kind != base::WalkEntry::Kind::File)
            continue;
        base::Map declared;
        declared.set("path", entry.relative);
        // The digest and the size come from two separate reads of the file, so the folder must not
        // change while the list is built.
        declared.set("sha256", base::sha256_file_hex(entry.path));
        // This overload of file_size throws when the file can no longer be read, so no entry is
        // declared without its size.
        declared.set("size", static_cast<std::int64_t>(fs::file_size(entry.path)));
        files.append(Value(std::move(declared)));
    }
    return files;
}

/// The subject-67 bank lists no snapshot files (its audit covers the prompt images only), while every session
/// installs declared files alone: such a record declares the files its material and answer folders hold now.
Value with_declared_snapshots(const Value& record, const fs::path& content_root)
{
    Value adapted = record;
    for (const auto& [folder, files] :
         {std::pair{"materials_dir", "material_files"}, std::pair{"full_answer_dir", "full_answer_files"}}) {
        // Just an absent list is filled in. A record that has "material_files" but no
        // "full_answer_files" keeps the first, even if it is empty, and gains the second.
        if (adapted.get(files) == nullptr)
            adapted.as_map()[files] = declared_files(content_root, base::member_text(record, folder));
    }
    return adapted;
}

} // namespace

std::unique_ptr<OperationQuestionSession> make_office_session(OfficeSessionKind kind, const fs::path& work_root,
                                                              const Value& given, const fs::path& content_root)
{
    // The helper writes through as_map, so a record that is not a map skips it and goes to the
    // session as given.
    const Value record = given.is_map() ? with_declared_snapshots(given, content_root) : given;
    switch (kind) {
    case OfficeSessionKind::wps_word:
    // Both Word kinds take the same options; the kind decides only which session class is made.
    case OfficeSessionKind::ms_word: {
        wps_word_scoring::WordSessionOptions options;
        options.asset_root = content_root;
        if (kind == OfficeSessionKind::ms_word)
            return make_session<subjects::MsWordSession>(work_root, record, options);
        return make_session<wps_word_scoring::WpsWordSession>(work_root, record, options);
    }
    case OfficeSessionKind::wps_spreadsheet: {
        wps_spreadsheet_scoring::SessionOptions options;
        options.asset_root = content_root;
        // The scorer is a part of the options for this kind alone; the other cases pass none from
        // here.
        options.scorer = wps_spreadsheet_scoring::wps_spreadsheet_workbook_scorer();
        return make_session<wps_spreadsheet_scoring::WpsSpreadsheetSession>(work_root, record, options);
    }
    case OfficeSessionKind::ms_spreadsheet:
        return subjects::make_ms_spreadsheet_session(work_root, record, content_root);
    case OfficeSessionKind::wps_presentation:
        return make_session<wps_presentation_scoring::WpsPresentationSession>(work_root, record, content_root);
    case OfficeSessionKind::ms_presentation:
        return make_session<subjects::MsPresentationSession>(work_root, record, content_root);
    }
    // Each enumerator returns above, so this is reached only by a value cast from outside the
    // enum. Without a default label, compilers can warn when a new kind has no case.
    throw base::ValueError("unknown office session kind");
}

OfficeSessionKind office_session_kind(const std::string& subject_code, const std::string& bank)
{
    // Any code other than these two selects the WPS kinds, an unknown one included: "65" with
    // "word" gives ms_word, "67" with "word" gives wps_word.
    const bool microsoft = subject_code == "15" || subject_code == "65";
    if (bank == "word")
        return microsoft ? OfficeSessionKind::ms_word : OfficeSessionKind::wps_word;
    if (bank == "spreadsheet")
        return microsoft ? OfficeSessionKind::ms_spreadsheet : OfficeSessionKind::wps_spreadsheet;
    if (bank == "presentation")
        return microsoft ? OfficeSessionKind::ms_presentation : OfficeSessionKind::wps_presentation;
    throw base::ValueError("not an office operation bank: " + bank);
}

void register_office_bank_loaders(shell::BankLoaderTable& table)
{
    // The spreadsheet bank verifies every declared asset on each load, so the request's switch changes nothing.
    table.register_loader("wps_spreadsheet", [](const shell::BankLoadRequest& request) {
        return wps_spreadsheet_scoring::load_wps_spreadsheet_bank(request.content_root / base::utf8_path(request.file));
    });
}

Value score_office_candidate(const fs::path& content_root, const std::string& subject_code,
                             const std::string& question_id, const fs::path& candidate, const fs::path& work_root,
                             Value* record_out)
{
    shell::BankLoaderTable& loaders = shell::bank_loader_table();
    // This one key stands for the whole registration, so repeated calls, or a call after the
    // application has registered its loaders, do not register again.
    if (!loaders.supports("wps_spreadsheet"))
        register_office_bank_loaders(loaders);
    const shell::SubjectBankLayout* layout = shell::subject_bank_layout(subject_code);
    // A relative root is resolved against the working directory once, here, so later steps do not
    // depend on that directory.
    const fs::path given = fs::absolute(content_root);
    const fs::path root = subject_code == "65" ? subjects::get_ms65_source_root(given) : given;
    std::string load_error;
    bool has_office_bank = false;
    // An unknown subject has no layout and gives an empty list; the loop is skipped and the "no
    // office operation bank" error below follows.
    for (const shell::BankSource& source : layout ? layout->operations : std::vector<shell::BankSource>{}) {
        const std::string bank_key(source.key);
        if (bank_key != "word" && bank_key != "spreadsheet" && bank_key != "presentation")
            continue;
        // Set before loading, so a bank that fails to load still counts as present and the final
        // error names the question, not the subject.
        has_office_bank = true;
        Value bank;
        try {
            bank = shell::load_bank(source, subject_code, root, Value::map(), true);
        } catch (const base::Error& error) {
            // Another bank of the subject may still hold the question; the first failure is kept for the report.
            if (load_error.empty())
                load_error = bank_key + " bank: " + error.what();
            continue;
        }
        for (const Value& record : bank.is_sequence() ? bank.items() : Value::Items{}) {
            // The first match ends the search: a duplicate id in a later record or bank is not
            // reached.
            if (base::member_text(record, "id") != question_id)
                continue;
            // The candidate is read as the file it names, as the difference scorers read theirs: a link could make
            // the score read any file of the machine.
            std::error_code status_error;
            // symlink_status looks at the entry itself, where status would follow a link and
            // report its target. A missing path gives a "not found" status without throwing, and
            // the regular-file test refuses it, as it does a folder.
            const fs::file_status status = fs::symlink_status(candidate, status_error);
            if (fs::is_symlink(status))
                throw base::ValueError("candidate file is a link: " + base::path_utf8(candidate));
            if (!fs::is_regular_file(status))
                throw base::ValueError("candidate file is missing: " + base::path_utf8(candidate));
            auto session = make_office_session(office_session_kind(subject_code, bank_key), work_root, record, root);
            session->extract_resources();
            // This must follow the extraction, which installs the question's own files in the work
            // folder; the other way round, they could take the place of the answer to be scored.
            base::atomic_copy_file(candidate, session->candidate_file_path());
            // The caller gets the bank's record, without the file lists added for the session. It
            // is handed over before scoring, so it is there even if score() throws.
            if (record_out != nullptr)
                *record_out = record;
            return session->score();
        }
    }
    if (!has_office_bank)
        throw base::ValueError("subject has no office operation bank: " + subject_code);
    // When a bank failed to load, its message follows in brackets, as in "question is not in the
    // office banks: q1 (word bank: ...)", since the question may be in that bank.
    throw base::ValueError("question is not in the office banks: " + question_id +
                           (load_error.empty() ? "" : " (" + load_error + ")"));
}

} // namespace zedo::pages
