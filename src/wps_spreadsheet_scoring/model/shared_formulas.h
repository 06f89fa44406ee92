#pragma once

#include <string>
#include <vector>

#include "base/value.h"

namespace zedo::wps_spreadsheet_scoring {

/// Resolves the shared formulas of one sheet's cells (reference → cell record): each group's master keeps its
/// formula and gets `formula_master`; followers inside the master's range get the master's formula moved by
/// their offset; every other member of a faulty group is marked incomplete with its reason. `candidates` are the
/// references whose formula was written as shared (in any order, repeats allowed); no other cell is looked at.
void resolve_shared_formulas(base::Map& cells, std::vector<std::string> candidates);

} // namespace zedo::wps_spreadsheet_scoring
