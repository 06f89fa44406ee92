#pragma once

#include "base/value.h"

namespace zedo::subjects {

using base::Value;

/// The subject name that subject 66's records carry in their tags.
inline constexpr const char* PYTHON66_SUBJECT_NAME = "二级Python语言程序设计";

/// The built-in default of the two subject-66 sections (`DEFAULT_CATALOG` of this module): `python_home` with
/// its four feature groups and `python_question_bank` with its two chapters and ten knowledge points. Parsed
/// once; callers receive a copy.
Value python66_default_catalog();

/// A deep copy of `catalog` whose `python_home` and `python_question_bank` are replaced by their runtime forms.
/// Missing members are defaulted, never an error; every other top-level member is kept.
Value normalize_python66_catalog(const Value& catalog);

} // namespace zedo::subjects
