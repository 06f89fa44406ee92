/*
 * Creates Word sessions for a record and scores a finished document without a page. Scoring runs
 * in a fixed order: the record with the wanted id gets a session, the session unpacks its
 * materials, the given file takes the candidate's place, and the session scores the result. Both
 * session types are returned through their common base, so callers need no knowledge of which one
 * they hold.
 */
#include "pages/office_sessions.h"

#include "base/errors.h"
#include "base/record_text.h"
#include "shell/catalog_store.h"
#include "shell/subject_bank_loaders.h"
#include "subjects/ms_word_session.h"
#include "wps_word_scoring/wps_word_session.h"

namespace zedo::pages {

namespace fs = std::filesystem;
using base::Value;

bool is_ms_word_subject(const std::string& subject_code)
{
    return subject_code == "15" || subject_code == "65";
}

std::unique_ptr<wps_spreadsheet_scoring::OperationQuestionSession>
make_word_session(bool microsoft_word, const fs::path& work_root, const Value& record,
                  const fs::path& content_root)
{
    wps_word_scoring::WordSessionOptions options;
    options.asset_root = content_root;
    if (microsoft_word)
        return wps_spreadsheet_scoring::make_session<subjects::MsWordSession>(work_root, record, options);
    return wps_spreadsheet_scoring::make_session<wps_word_scoring::WpsWordSession>(work_root, record, options);
}

Value score_office_candidate(const fs::path& content_root, const std::string& subject_code,
                             const std::string& question_id, const fs::path& candidate, const fs::path& work_root)
{
    const shell::SubjectBankLayout* layout = shell::subject_bank_layout(subject_code);
    const shell::BankSource* word = nullptr;
    for (const shell::BankSource& source : layout ? layout->operations : std::vector<shell::BankSource>{}) {
        if (source.key == "word")
            word = &source;
    }
    if (word == nullptr)
        throw base::ValueError("subject has no Word operation bank: " + subject_code);
    const fs::path root = fs::absolute(content_root);
    const Value bank = shell::load_bank(*word, subject_code, root, Value::map(), true);
    // A bank that is not a sequence counts as empty and ends in the ValueError below. The first
    // record with the id decides; later duplicates are not looked at.
    for (const Value& record : bank.is_sequence() ? bank.items() : Value::Items{}) {
        if (base::member_text(record, "id") != question_id)
            continue;
        auto session = make_word_session(is_ms_word_subject(subject_code), work_root, record, root);
        // Must precede the copy: unpacking afterwards could put the original material back over
        // the answer, and the copy needs its target folder to exist. A failed copy throws, so no
        // score is returned.
        session->extract_resources();
        fs::copy_file(candidate, session->candidate_file_path(), fs::copy_options::overwrite_existing);
        return session->score();
    }
    throw base::ValueError("question is not in the Word bank: " + question_id);
}

} // namespace zedo::pages
