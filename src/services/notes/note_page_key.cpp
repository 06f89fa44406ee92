/*
 * Turns one question of a practice page into a note key, or into nothing when the question cannot
 * carry one. Kind and id are each picked from a ranked list of sources, read through helpers that
 * turn absent or oddly typed members into empty text, so that the next source gets its turn. The
 * result then passes the same key check as the note requests.
 */
#include "services/notes/note_page_key.h"

#include <initializer_list>

#include "base/errors.h"

namespace zedo::services {
namespace {

using base::Value;

// A member as text: texts as they are, integers in decimal, anything else (or nothing) as empty text.
std::string text_of(const Value* value)
{
    if (value == nullptr)
        return {};
    if (value->is_text())
        return value->as_text();
    if (value->is_int())
        return value->as_int().get_str();
    return {};
}

std::string first_non_empty(std::initializer_list<std::string> candidates)
{
    for (const std::string& candidate : candidates) {
        if (!candidate.empty())
            return candidate;
    }
    return {};
}

const Value* nested(const Value& map, const char* outer, const char* inner)
{
    const Value* value = map.get(outer);
    return value != nullptr && value->is_map() ? value->get(inner) : nullptr;
}

} // namespace

std::optional<NoteKey> question_note_key(const std::string& subject_code, const std::string& page_kind,
                                         const Value& question, const std::string& kind)
{
    if (subject_code != NOTES_SUBJECT_CODE || !question.is_map())
        return std::nullopt;
    // With no `kind` and a section_code of "single_choice", this yields "single_choice", which
    // becomes "choice" below; `page_kind` counts only when both earlier sources are empty.
    std::string question_kind = first_non_empty(
        {kind, text_of(question.get("section_code")), page_kind, text_of(nested(question, "tags", "category")),
         "choice"});
    if (question_kind == "choice_question" || question_kind == "single_choice" || question_kind == "multiple_choice")
        question_kind = "choice";
    const std::string id = first_non_empty({text_of(question.get("source_id")), text_of(question.get("internal_id")),
                                            text_of(nested(question, "payload", "internal_id"))});
    if (id.empty())
        return std::nullopt;
    // An unknown kind, or an id with a space in it, ends as no key instead of an exception.
    try {
        return normalize_key(NoteKey{subject_code, question_kind, id});
    } catch (const base::ValueError&) {
        return std::nullopt;
    }
}

} // namespace zedo::services
