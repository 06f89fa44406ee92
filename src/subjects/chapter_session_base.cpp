/*
 * Keeps track of the folder state a chapter session has verified, and refuses practice steps.
 * `trust` records a snapshot once the digests agree, and restoring files drops it. The constructor
 * leaves `m_delegate` empty, so a derived class must set it before a forwarding call.
 */
#include "subjects/chapter_session_base.h"

#include "base/errors.h"

namespace zedo::subjects {

namespace fs = std::filesystem;

const char* chapter_candidate_key(const std::string& section_code) {
    // The split is at the first underscore. Without one, `kind` is empty and the result is null.
    const std::size_t separator = section_code.find('_');
    const std::string family = section_code.substr(0, separator);
    const std::string kind = separator == std::string::npos ? std::string() : section_code.substr(separator + 1);
    if (family != "wps" && family != "ms") {
        return nullptr;
    }
    if (kind == "word") {
        return "candidate_document";
    }
    if (kind == "spreadsheet") {
        return "candidate_workbook";
    }
    return kind == "presentation" ? "candidate_presentation" : nullptr;
}

ChapterSessionBase::ChapterSessionBase(std::string no_steps_message) : m_no_steps(std::move(no_steps_message)) {}

ChapterSessionBase::~ChapterSessionBase() = default;

void ChapterSessionBase::refuse_step(const std::optional<std::string>& step_id) const {
    if (step_id) {
        throw base::ValueError(m_no_steps);
    }
}

fs::path ChapterSessionBase::extract_step_resources(const std::string& step_id) {
    refuse_step(step_id);
    // Not reached: a plain string always fills the optional, so `refuse_step` throws.
    return {};
}

fs::path ChapterSessionBase::apply_step_answer(const std::string& step_id) {
    refuse_step(step_id);
    return {};
}

std::vector<std::string> ChapterSessionBase::copy_original_entries(const base::Value& paths) {
    // Resetting first means that a restore which throws halfway leaves no trust in a changed
    // folder.
    m_trusted.reset();
    return m_delegate->copy_original_entries(paths);
}

void ChapterSessionBase::trust(const std::string& kind, const std::string& digest, const std::string& expected,
                               const char* mismatch) {
    if (digest != expected) {
        throw base::ValueError(mismatch);
    }
    m_trusted.emplace(kind, digest);
}

} // namespace zedo::subjects
