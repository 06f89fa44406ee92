#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/value.h"
#include "subjects/ms_office/diff_score.h"

// The difference scorer of the MS spreadsheet questions: each step was captured as a workbook before it
// (reference material) and after it (reference answer); a student's workbook earns a share of the step for each
// category of changed model values that it holds as the reference answer does.
namespace zedo::subjects {

/// What an MS spreadsheet question is worth, in hundredths of a point.
inline constexpr std::int64_t MS_SPREADSHEET_QUESTION_UNITS = 2000;

/// The detail categories in row order.
const std::vector<std::string>& ms_spreadsheet_detail_order();
/// The model keys left out of the comparison, with everything under them.
const std::set<std::string, std::less<>>& ms_spreadsheet_ignored_keys();
/// The detail category of a workbook model path.
std::string ms_spreadsheet_category(const ms_diff::Path& path);

/// A column width (a `width` of the model's columns) as the whole characters it was set to: Excel stores the
/// characters with five pixels of padding (16 → 16.7109375), LibreOffice its own conversion (16 → 15.81), other
/// programs the number set. Anything but a finite, non-negative double is returned unchanged.
base::Value shown_column_width(const base::Value& width);

/// Puts every column width of a workbook model tree (its sheets' `columns`) in the form of `shown_column_width`,
/// as the flattened workbook holds them: each program stores the same setting its own way.
void normalise_column_widths(base::Value& tree);

/// A cell's `style` (its cell format, as the workbook model resolves it) as it differs from the workbook's
/// normal style `normal` (the format of a cell that names none, the first of the styles' `cell_xfs`; null
/// without one): null when the cell shows nothing the normal style does not, else the entries that differ. A
/// part the normal style lacks counts as its defaults (false and null leaves); the number format counts as the
/// same when it has the normal one's code or both are general; where a format's parts sit in its program's
/// tables (`font_id` ... `xf_id`) and the `apply_*` flags, which change nothing a cell shows, are left out. So
/// a cell that a program writes with its own copy of the default format compares equal to an unstyled one.
base::Value relative_cell_style(const base::Value& style, const base::Value* normal);

/// The normal style of a workbook model's styles block (null for none), or null.
const base::Value* normal_cell_style(const base::Value* styles);

/// Puts every cell style of a workbook model tree (its sheets' `cells`) in the form of `relative_cell_style`
/// against the tree's own normal style, as the flattened workbook compares them.
void normalise_cell_styles(base::Value& tree);

/// Reads the workbook model of the file at a path as one tree of plain values.
using WorkbookModelReader = std::function<base::Value(const std::filesystem::path& path)>;

/// The flattened workbook model of a file, read by the strict package reader. Its sheets' cells and rows stay
/// in the package as the model's outside parts, so the tree holds every other entry.
ms_diff::FlatModel flattened_workbook(const std::filesystem::path& path);

/// Scores one step given as files: the changes from `before` to `after`, checked in `candidate`, worth
/// `units`. The rows carry the rule id "step". A developer aid for checks and benchmarks.
base::Value score_workbook_step(const std::filesystem::path& before, const std::filesystem::path& after,
                                const std::filesystem::path& candidate, std::int64_t units);

class MsSpreadsheetScorer {
public:
    /// Keeps a copy of the question. The asset root defaults to the content root (`KARVO_ZEDO_CONTENT_ROOT`,
    /// else the application folder) and is made absolute without resolving links; the reader defaults to the
    /// package reader's model.
    explicit MsSpreadsheetScorer(const base::Value& question,
                                 const std::optional<std::filesystem::path>& asset_root = std::nullopt,
                                 WorkbookModelReader reader = {});

    /// Scores the workbook at `workbook_path` against `rules` (the question's own when null) and returns the
    /// difference result. Raises ValueError for a workbook that is missing, a link or refused by the reader, a
    /// reference folder outside the asset root, or a rule without the keys it needs.
    base::Value score(const std::string& workbook_path, const base::Value* rules = nullptr);

    /// Frees the cached models, all at once on the worker pool.
    ~MsSpreadsheetScorer();
    MsSpreadsheetScorer(const MsSpreadsheetScorer&) = delete;
    MsSpreadsheetScorer& operator=(const MsSpreadsheetScorer&) = delete;

    const std::filesystem::path& asset_root() const { return m_asset_root; }

private:
    struct Prefetch;

    ms_diff::FlatModelPtr read_model(const std::filesystem::path& path, const std::string& role) const;
    ms_diff::FlatModelPtr cached_model(const std::filesystem::path& path, const std::string& role,
                                       Prefetch* prefetch = nullptr);
    ms_diff::StepChangesPtr cached_changes(const std::filesystem::path& material, const std::filesystem::path& answer,
                                           const std::string& step, Prefetch* prefetch = nullptr);
    std::filesystem::path reference_workbook(const base::Value& folder) const;
    void start_reads(Prefetch& prefetch, const std::filesystem::path& candidate, const std::vector<base::Value>& rules);

    base::Value m_question;
    std::filesystem::path m_asset_root;
    WorkbookModelReader m_reader;
    std::string m_candidate_name;
    std::mutex m_cache_mutex;
    ms_diff::ModelCache m_cache;
    ms_diff::ChangesCache m_changes;
};

} // namespace zedo::subjects
