#pragma once

#include "subjects/office_chapters/scoring.h"

namespace zedo::subjects {

/// The provider of the `spreadsheet_source_rules` kind: the chapter spreadsheet scorer's validator and a scorer
/// that hands the candidate workbook to a `WpsChapterSpreadsheetScorer`.
ChapterScoringProvider spreadsheet_chapter_scoring_provider();

} // namespace zedo::subjects
