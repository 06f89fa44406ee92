#pragma once

// What the Level 1 paper's draws, set papers and checks share.

#include "base/value.h"

namespace zedo::mock_exam {
struct OfficeLoaders;
}

namespace zedo::mock_exam::detail {

using base::Value;

/// The records of an Office section that its adapter accepts, in bank order. Throws base::ValueError
/// "%s题库加载器未配置" when the section's bank has no loader.
Value::Items accepted_records(const Value& section, const OfficeLoaders& loaders);

/// Whether an Office section is a placeholder: its status or its bank adapter is pending.
bool pending_section(const Value& section);

} // namespace zedo::mock_exam::detail
