#pragma once

// A content root for presentation sessions: a bank file of twenty questions whose practice steps follow the
// registered reference rows, and every snapshot folder on disk. Snapshots hold "slides.pptx" (a real package
// built with RuleDeck) and "media/logo.png": whole materials 1 slide, step k materials k slides, step k answers
// k + 1 slides, the full answer one slide more than the last step. Step k's one rule is "slide_count == k + 1".
//
//     SessionContent content;
//     auto session = content.session(1);
//     session->extract_step_resources("Q001-S03");

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "base/value.h"
#include "support/temp_dir.h"
#include "wps_presentation_scoring/bank/wps_presentation_session.h"

namespace zedo::testing {

class SessionContent {
public:
    SessionContent();

    /// The record of question `number` (1 to 20) as the bank file holds it.
    base::Value record(int number) const;
    /// Writes the bank file from `records` (default: the twenty records).
    void write_bank(const base::Value& records) const;
    /// A session on the work root and asset root for `record`, after writing the asset folders of the records
    /// made since the last call.
    std::unique_ptr<wps_presentation_scoring::WpsPresentationSession> session(const base::Value& record) const;
    std::unique_ptr<wps_presentation_scoring::WpsPresentationSession> session(int number) const
    {
        return session(record(number));
    }
    /// All twenty records, in order; their asset folders are not written for them.
    base::Value records() const;

    TempDir root;
    std::filesystem::path assets = root / "content";
    std::filesystem::path work = root / "work";

private:
    /// The entries of a snapshot folder; the folder is written by the next session() call.
    base::Value snapshot(const std::string& folder, int slides) const;
    void write_assets() const;

    /// Snapshot folders of the records made since the last session() call, with their slide counts.
    mutable std::map<std::string, int> m_folders;
};

/// The bytes of a package with `slides` slides, each titled "Slide <n>".
const std::string& deck_bytes(int slides);

} // namespace zedo::testing
