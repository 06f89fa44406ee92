#pragma once

// The spreadsheet scorer: checks and orders a question's rules, reads the workbook once and evaluates every
// rule against its model under one work budget.

#include <functional>
#include <memory>
#include <string>

#include "base/value.h"
#include "wps_spreadsheet_scoring/session/wps_spreadsheet_session.h"

namespace zedo::wps_spreadsheet_scoring {

class XlsxPackage;

/// Opens the workbook at a path; XlsxPackageError for a file it refuses.
using PackageFactory = std::function<std::unique_ptr<XlsxPackage>(const std::string& path)>;

class WpsSpreadsheetScorer {
public:
    /// Keeps the factory; an empty one opens workbooks with XlsxPackage.
    explicit WpsSpreadsheetScorer(PackageFactory package_factory = {});

    /// Scores the workbook against the rules (a list or tuple of rule maps) into a result map. Every rule
    /// is checked, ordered by (ordinal, id) and prepared before the workbook is opened; neither the workbook
    /// nor the rules change. RuleConfigurationError for a bad rule list; package errors pass through.
    base::Value score(const std::string& workbook_path, const base::Value& rules) const;

private:
    PackageFactory m_package_factory;
};

/// The rules of a list, checked with required ordinals and sorted by (ordinal, id).
base::Value::Items ordered_scoring_rules(const base::Value& rules);

/// A session scorer that runs a WpsSpreadsheetScorer on the score copy.
WorkbookScorer wps_spreadsheet_workbook_scorer();

} // namespace zedo::wps_spreadsheet_scoring
