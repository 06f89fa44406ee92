#pragma once

#include <optional>
#include <string>

#include "base/value.h"
#include "services/notes/notes_client.h"

namespace zedo::services {

/// The subject whose questions carry notes.
inline constexpr const char* NOTES_SUBJECT_CODE = "66";

/// The note key of a question of a practice page, or nothing. Only subject "66" has notes. The kind is the
/// first non-empty of `kind`, the question's `section_code`, `page_kind` and the question's `tags.category`,
/// else "choice" ("choice_question", "single_choice" and "multiple_choice" are "choice"); the id is the first
/// non-empty of `source_id`, `internal_id` and `payload.internal_id`: the bank identity, never the shown
/// number. A key that fails `normalize_key` gives nothing.
std::optional<NoteKey> question_note_key(const std::string& subject_code, const std::string& page_kind,
                                         const base::Value& question, const std::string& kind = {});

} // namespace zedo::services
