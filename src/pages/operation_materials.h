#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/value.h"
#include "pages/operation_candidate_folder.h"

// The candidate-folder actions of the Python operation page without their windows: extracting the question's
// materials, installing its full-score answer and listing its original material files. Each action says what
// the page should tell the student in a PageNotice; the page shows it in a message box.
namespace zedo::pages {

/// A message box the page shows: an information, warning or error box with its title and text.
struct PageNotice {
    enum class Kind { none, information, warning, error };
    Kind kind = Kind::none;
    std::string title;
    std::string text;

    bool operator==(const PageNotice&) const = default;
};

/// What the actions need to know about the page: where relative paths start and where candidate folders may be.
struct MaterialsSetup {
    /// The content root on subject-66 pages, the application folder otherwise.
    std::filesystem::path config_root;
    CandidateFolderRules rules;
};

/// The outcome of a copy into the candidate folder.
struct CopyOutcome {
    bool ok = false;
    /// The box to show (none after a silent success).
    PageNotice notice;
};

/// The question's candidate folder on this machine (its `candidate_folder`, else the default).
std::filesystem::path question_candidate_folder(const base::Value& question, const CandidateFolderRules& rules);

/// Replaces the candidate folder's contents by the question's `raw_materials_folder`, after the safety and
/// overlap tests; a success carries no notice.
CopyOutcome copy_question_materials(const base::Value& question, const MaterialsSetup& setup);

/// Replaces the candidate folder's contents by the question's `reference_answer_path`; a success carries the
/// information box that the page shows.
CopyOutcome apply_question_answer(const base::Value& question, const MaterialsSetup& setup);

/// The original material files of a question.
struct MaterialFiles {
    /// The resolved source, or nothing when the question configures none.
    std::optional<std::filesystem::path> source;
    /// Set when the source exists.
    bool exists = false;
    std::vector<std::filesystem::path> files;
};
MaterialFiles material_files_for_question(const base::Value& question, const MaterialsSetup& setup);

/// The box that keeps the materials window closed: not configured, or missing; none when it may open.
PageNotice materials_window_refusal(const MaterialFiles& materials);

/// The id shown beside each material file: `material_internal_id`, else `internal_id`.
std::string material_display_id(const base::Value& question);

} // namespace zedo::pages
