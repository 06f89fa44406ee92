/*
 * Connects the spreadsheet chapter scorer to the provider interface shared by the chapter kinds.
 * The provider carries two callbacks: one validates a record, the other builds a scorer for it,
 * and that scorer passes each document and its rules on.
 */
#include "subjects/office_chapters/spreadsheet_provider.h"
#include "base/paths.h"

#include "wps_spreadsheet_scoring/bank/wps_chapter_spreadsheet_scoring.h"

namespace zedo::subjects {

namespace fs = std::filesystem;

namespace {

class SpreadsheetChapterRuleScorer : public ChapterRuleScorer {
public:
    SpreadsheetChapterRuleScorer(const Value& record, const std::optional<fs::path>& asset_root)
        : m_scorer(record, asset_root)
    {
    }
    Value score(const fs::path& document_path, const Value& rules) override
    {
        // The wrapped scorer takes its path as UTF-8 text, hence the conversion.
        return m_scorer.score(base::path_utf8(document_path), rules);
    }

private:
    wps_spreadsheet_scoring::WpsChapterSpreadsheetScorer m_scorer;
};

} // namespace

ChapterScoringProvider spreadsheet_chapter_scoring_provider()
{
    // The validator comes first and the factory second.
    return {[](const Value& record, const std::optional<fs::path>& asset_root) {
                return wps_spreadsheet_scoring::validate_spreadsheet_chapter_scoring(record, asset_root);
            },
            [](const Value& record, const std::optional<fs::path>& asset_root) -> std::unique_ptr<ChapterRuleScorer> {
                return std::make_unique<SpreadsheetChapterRuleScorer>(record, asset_root);
            }};
}

} // namespace zedo::subjects
