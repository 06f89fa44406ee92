#pragma once

#include "base/value.h"

namespace zedo::subjects {

using base::Value;

/// The subject name that subject 65's records carry in their tags.
inline constexpr const char* MS65_SUBJECT_NAME = "二级MS Office高级应用与设计";
/// The only chapter that subject 65's own choice bank may hold.
inline constexpr const char* PUBLIC_FOUNDATION_CHAPTER = "公共基础";

/// A deep copy of `catalog` whose `public_foundation_question_bank` is replaced by the normalised bank
/// {subject_code "65", chapters, knowledge_points, choice_questions}; every other member stays as it was.
/// Raises ValueError when the bank is missing or its `choice_questions` is not a list, when it holds one of the
/// Python operation collections, or when a record is not in the public-foundation chapter.
Value normalize_ms65_catalog(const Value& catalog);

} // namespace zedo::subjects
