#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/value.h"
#include "subjects/chapter_session_base.h"
#include "subjects/chapter_score_results.h"

namespace zedo::platform {
class AutomationClient;
}

namespace zedo::subjects {

class ChapterRuleScorer;

/// Whether paragraph marks are shown for the candidate document in the running word processor.
using ViewSettingsProbe = std::function<bool()>;

/// The source question bank of one WPS chapter section under an asset root: its question records.
using WpsChapterSourceBankLoader = std::function<base::Value(const std::filesystem::path& asset_root)>;

/// Replaces the loader of a section's source bank ("wps_word", "wps_spreadsheet", "wps_presentation"). The
/// Word and presentation loaders are built in; the spreadsheet section reads the questions of
/// `wps_spreadsheet_bank.json` as they stand until the validating bank loader registers itself. Loaded banks
/// are cached per (section, asset root) for the process; a registration clears that section's cache.
void register_wps_chapter_source_bank_loader(const std::string& section, WpsChapterSourceBankLoader loader);

/// The operation session of one WPS chapter question over the ordinary document, spreadsheet or presentation
/// session of its source question, re-pointed at the chapter's materials and rules. It installs the chapter's
/// answer patch, vouches for the states it installed itself while the folder still has their digest, and
/// expresses every score on the chapter's own score rows and maximum. Scoring tries, in order: explicit
/// reviewed chapter scoring, the live paragraph-mark setting (one record), the trusted snapshot, the
/// comparison with the answer patch's parts (records without scoring rules), and the projection of the source
/// session's own score.
class WpsChapterSession : public ChapterSessionBase {
public:
    /// Builds the delegate in `<work_root>/<record id>/session`. Throws ValueError with the chapter's messages
    /// ("unsupported WPS chapter section: {}", "unsafe relative path: '…'", "chapter workspace escaped work
    /// root", "chapter answer patch escaped asset root", "unknown WPS chapter source question: {}"), and the
    /// errors of the manifest, the source bank and the delegate. An empty probe reads the running office program.
    WpsChapterSession(const std::filesystem::path& work_root, const base::Value& record,
                      const std::optional<std::filesystem::path>& asset_root = std::nullopt,
                      ViewSettingsProbe view_settings_probe = {});

    const base::Value& record() const { return m_record; }
    const std::string& section_code() const { return m_section; }
    const std::filesystem::path& chapter_root() const { return m_chapter_root; }
    const std::filesystem::path& answer_patch_root() const { return m_answer_patch_root; }
    const base::Value& answer_manifest() const { return m_manifest; }

    /// The candidate path of one kind; each serves only its own section ("chapter session is not WPS word", …).
    std::filesystem::path candidate_document_path() const;
    std::filesystem::path candidate_workbook_path() const;
    std::filesystem::path candidate_presentation_path() const;
    std::filesystem::path candidate_path() const { return candidate_file_path(); }

    /// The delegate's install of the chapter materials, verified against `material_sha256`.
    std::filesystem::path extract_resources() override;
    /// Fresh materials with the answer patch, whole-file deletions and replacements applied, verified against
    /// the manifest's `answer_tree_content_sha256`; returns the candidate folder.
    std::filesystem::path apply_full_score_answer() override;
    /// One {`path`, `kind`: "file"} per material file of the record.
    base::Value original_entries() const override;

    /// The answer-component route: the share of the answer patch's parts the candidate holds, or nothing when
    /// the manifest yields no check. `score` takes it only for a record without scoring rules of its own; a
    /// record with rules is scored by them through the source session.
    std::optional<base::Value> answer_component_result() const;
    /// The live-setting route: a result only for the paragraph-mark chapter.
    std::optional<base::Value> live_setting_result() const;

protected:
    /// The chapter result of the first route that answers; a step id throws ValueError.
    base::Value score_candidate(const std::optional<std::string>& step_id) override;

private:
    std::optional<base::Value> trusted_snapshot_result() const;
    bool has_own_rules() const;
    base::Value component_result(std::int64_t earned, std::int64_t maximum, std::size_t held, std::size_t checks) const;
    std::string candidate_relative() const;
    std::filesystem::path within_candidate(const base::Value& relative) const;
    std::filesystem::path payload_path(const base::Value& relative) const;
    void apply_file_changes();
    bool packaged_presentation_equivalent(const base::Value& entry, const std::filesystem::path& target) const;

    base::Value m_record;
    std::string m_section;
    std::filesystem::path m_asset_root;
    std::filesystem::path m_work_root;
    std::filesystem::path m_chapter_root;
    std::filesystem::path m_answer_patch_root;
    base::Value m_manifest;
    ChapterScoreResults m_results;
    std::shared_ptr<ChapterRuleScorer> m_chapter_scorer;
    ViewSettingsProbe m_probe;
};

/// The record's path text under the session's path rules: `\` and `/` both separators, normalised; refused
/// with ValueError "unsafe relative path: '…'" when empty, holding NUL, with a drive, absolute or climbing.
std::filesystem::path wps_chapter_relative_path(const base::Value& value);

/// Whether paragraph marks are shown for `document` in a running WPS Writer or Word: first through `client`
/// (the system's automation client when null), then, when in-process automation is unavailable or finds no
/// instance, through PowerShell. Throws ValueError "cannot inspect WPS paragraph-mark setting (…)" or
/// "PowerShell WPS setting probe failed: …" / "… returned '…'".
bool paragraph_marks_shown(const std::filesystem::path& document, platform::AutomationClient* client = nullptr);

} // namespace zedo::subjects
