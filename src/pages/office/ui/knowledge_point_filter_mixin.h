#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "base/value.h"
#include "pages/office/knowledge_point_filter.h"
#include "pages/office/ui/knowledge_point_window.h"

class QWidget;

namespace zedo::pages {

/// What the knowledge-point filter needs of the page it serves.
class KnowledgePointFilterHost {
public:
    virtual ~KnowledgePointFilterHost() = default;
    /// The page's whole bank, read afresh (a bank that cannot be loaded raises).
    virtual base::Value knowledge_point_bank() const = 0;
    /// The window the filter's window stands over.
    virtual QWidget* knowledge_point_owner() = 0;
    /// Shows the subset (bank positions, or nothing for the whole bank) as the page's list of `total`
    /// questions: every state unanswered, question 1 shown.
    virtual void show_question_subset(std::optional<std::vector<std::size_t>> subset, std::size_t total) = 0;
};

/// The knowledge-point filter of the spreadsheet and presentation pages: the "章节知识点" window over the
/// page's whole bank, and the narrowing of the page to the chosen knowledge point's questions. The page owns one
/// with the texts of its family and serves as its host.
class WpsOfficeKnowledgePointFilterMixin {
public:
    explicit WpsOfficeKnowledgePointFilterMixin(KnowledgePointFilterHost& host,
                                                KnowledgePointTexts texts = WPS_OFFICE_KNOWLEDGE_POINT_TEXTS);

    /// The window title, description and empty message of the page family.
    const KnowledgePointTexts& texts() const { return m_texts; }
    /// The indices as positions of a bank of `question_count` records (ValueError for invalid ones).
    static std::vector<std::size_t> _validated_question_indices(const base::Value& indices,
                                                                std::size_t question_count);
    /// The choices of the page's whole bank.
    std::vector<KnowledgePointChoice> knowledge_point_choices() const;
    /// The records at the positions, in their order (the whole bank without a subset); the positions are checked.
    static base::Value _configured_choice_questions(const base::Value& bank,
                                                    const std::optional<std::vector<std::size_t>>& indices);
    /// Narrows the page to the questions at these bank positions, or shows the whole bank again.
    void _apply_question_indices(const KnowledgePointSelection& indices);
    /// The modal window over the page: the whole bank's choices, "all" meaning the whole bank.
    KnowledgePointWindow* _open_knowledge_point_window();
    /// The 题库 button of the pages that filter by knowledge point.
    KnowledgePointWindow* _open_question_bank_filter() { return _open_knowledge_point_window(); }

private:
    KnowledgePointFilterHost& m_host;
    KnowledgePointTexts m_texts;
};

} // namespace zedo::pages
