#pragma once

#include <filesystem>
#include <optional>

#include "base/value.h"
#include "subjects/office_chapters/scoring.h"

// The five reviewed WPS Writer chapter records scored by narrow, explicit checks instead of the general
// document scorer: automatic list numbering of named paragraphs, the Heading 1 style of a title and a subset of
// the four-mountains reference property checks. Results are exact hundredths with one readable detail per
// checked condition.
namespace zedo::subjects {

/// Checks a `word_chapter_rules` record against its reviewed identity and profile and against the actual
/// source question in `wps_word_bank.json` of the content root (`asset_root`, else the chapter module root);
/// returns a deep copy of the selected source rules. Throws ValueError at the first difference.
Value validate_word_chapter_scoring(const Value& record, const std::optional<std::filesystem::path>& asset_root = {});

/// The scorer of one reviewed Word chapter record.
class WpsChapterWordScorer : public ChapterRuleScorer {
public:
    /// Resolves the content root (the asset root, else `KARVO_ZEDO_CONTENT_ROOT`, else the application's
    /// folder; absolute with links resolved), validates the record at once and keeps a deep copy of it.
    explicit WpsChapterWordScorer(const Value& record, const std::optional<std::filesystem::path>& asset_root = {});

    /// Validates again, requires `rules` to be the reviewed source subset, then scores the candidate document
    /// rule by rule: {rows, max_hundredths, earned_hundredths, max_units, earned_units, incomplete_count}. A
    /// document, numbering or reference property that cannot be read makes the affected rows incomplete; only
    /// validation failures raise.
    Value score(const std::filesystem::path& document_path, const Value& rules) override;

    /// The resolved content root in which the source bank is read.
    const std::filesystem::path& content_root() const { return m_content_root; }

private:
    Value m_record;
    std::filesystem::path m_content_root;
};

/// The provider of the `word_chapter_rules` kind: `validate_word_chapter_scoring` and a `WpsChapterWordScorer`.
ChapterScoringProvider word_chapter_scoring_provider();

} // namespace zedo::subjects
