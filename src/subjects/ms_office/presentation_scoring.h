#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"
#include "subjects/ms_office/diff_score.h"

// The difference scorer of the MS presentation questions: each step was captured as a presentation before and
// after it; a student's presentation earns a share of the step for each category of changed model values that
// it holds as the step's answer does. A presentation identical to the full answer earns everything at once.
namespace zedo::subjects {

/// What an MS presentation question is worth, in hundredths of a point.
inline constexpr std::int64_t MS_PRESENTATION_QUESTION_UNITS = 1500;

/// The detail categories in row order.
const std::vector<std::string>& ms_presentation_detail_order();
/// The model keys left out of the comparison, with everything under them.
const std::set<std::string, std::less<>>& ms_presentation_ignored_keys();
/// The detail category of a presentation model path.
std::string ms_presentation_category(const ms_diff::Path& path);

/// Gives the slides' placeholders of a canonical model tree one form whatever program wrote them: the role as
/// `placeholder_type` ("title" for a centred title too, "body" for a content placeholder of any index or of
/// none), no `placeholder_index` and no `name` (each program names and numbers them its own way), and no
/// `shape_type` where the placeholder draws the plain rectangle it takes from its layout.
void normalise_placeholders(base::Value& tree);

/// The flattened presentation model of a file, read by the strict package reader, its placeholders normalised.
ms_diff::FlatModel flattened_presentation(const std::filesystem::path& path);

/// Scores one step given as files: the changes from `before` (absent: a presentation created from scratch) to
/// `after`, checked in `candidate`, worth `units`. The rows carry the rule id "step". A developer aid for checks
/// and benchmarks.
base::Value score_presentation_step(const std::filesystem::path& before, const std::filesystem::path& after,
                                    const std::filesystem::path& candidate, std::int64_t units);

class MsPresentationScorer {
public:
    /// Keeps a copy of the question. The asset root defaults to the content root (`KARVO_ZEDO_CONTENT_ROOT`,
    /// else the application folder) and is made absolute with links resolved.
    explicit MsPresentationScorer(const base::Value& question,
                                  const std::optional<std::filesystem::path>& asset_root = std::nullopt);

    /// Scores the presentation at `presentation_path` against `rules` (the question's own when null). Raises
    /// ValueError for a missing candidate, full answer or reference answer ("candidate presentation is
    /// missing: {}"), a reference outside the asset root, a rule without the keys it needs, and the package
    /// and model errors of the reader.
    base::Value score(const std::filesystem::path& presentation_path, const base::Value* rules = nullptr);

    /// Frees the cached models, all at once on the worker pool.
    ~MsPresentationScorer();
    MsPresentationScorer(const MsPresentationScorer&) = delete;
    MsPresentationScorer& operator=(const MsPresentationScorer&) = delete;

    const std::filesystem::path& asset_root() const { return m_asset_root; }

private:
    struct ReadAhead;

    std::filesystem::path reference_path(const base::Value* folder) const;
    ms_diff::FlatModelPtr cached_model(const std::filesystem::path& path, ReadAhead* ahead);
    ms_diff::StepChangesPtr cached_changes(const std::filesystem::path& material, const std::filesystem::path& answer,
                                           const std::string& step, ReadAhead* ahead);
    void rows_for_rule(const base::Value& rule, bool exact, const ms_diff::FlatModel* candidate,
                       base::Value::Items& rows, ReadAhead* ahead);
    void start_reads(ReadAhead& ahead, const std::filesystem::path& candidate, const std::filesystem::path& full_answer,
                     const std::vector<base::Value>& rules);

    base::Value m_question;
    std::filesystem::path m_asset_root;
    std::string m_candidate_name;
    std::mutex m_cache_mutex;
    ms_diff::ModelCache m_cache;
    ms_diff::ChangesCache m_changes;
};

} // namespace zedo::subjects
