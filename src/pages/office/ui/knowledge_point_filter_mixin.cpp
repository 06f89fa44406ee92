/*
 * Connects the knowledge-point window to a page through the host interface. Opening the window
 * reads the bank for its choices; the selection comes back through a callback, is checked against
 * a freshly read bank and is handed to the host as the subset to show. An unset selection stands
 * for the whole bank along this path.
 */
#include "pages/office/ui/knowledge_point_filter_mixin.h"

#include "pages/office/operation_rules.h"

namespace zedo::pages {

using base::Value;

namespace {

Value positions_value(const std::vector<std::size_t>& positions)
{
    // The validator takes a Value, so native positions are wrapped in a list of integers first, in
    // the same order.
    Value list = Value::list();
    for (const std::size_t position : positions)
        list.append(Value(static_cast<std::int64_t>(position)));
    return list;
}

} // namespace

WpsOfficeKnowledgePointFilterMixin::WpsOfficeKnowledgePointFilterMixin(KnowledgePointFilterHost& host,
                                                                       KnowledgePointTexts texts)
    : m_host(host), m_texts(texts)
{
}

std::vector<std::size_t> WpsOfficeKnowledgePointFilterMixin::_validated_question_indices(const Value& indices,
                                                                                        std::size_t question_count)
{
    return validated_question_indices(indices, question_count);
}

std::vector<KnowledgePointChoice> WpsOfficeKnowledgePointFilterMixin::knowledge_point_choices() const
{
    return pages::knowledge_point_choices(m_host.knowledge_point_bank());
}

Value WpsOfficeKnowledgePointFilterMixin::_configured_choice_questions(
    const Value& bank, const std::optional<std::vector<std::size_t>>& indices)
{
    // Called for its check alone: the returned positions are dropped and the original indices go
    // on to the subset.
    if (indices)
        _validated_question_indices(positions_value(*indices), bank.size());
    return office_records_subset(bank, indices);
}

void WpsOfficeKnowledgePointFilterMixin::_apply_question_indices(const KnowledgePointSelection& indices)
{
    // The bank is read again: the positions are checked against what the page would show.
    const std::size_t size = m_host.knowledge_point_bank().size();
    if (!indices) {
        // The whole bank is passed on as "no subset" together with its full size, not as a list of
        // positions.
        m_host.show_question_subset(std::nullopt, size);
        return;
    }
    std::vector<std::size_t> subset = _validated_question_indices(positions_value(*indices), size);
    // Taken before the move below, since the vector must not be relied on for its size afterwards.
    const std::size_t total = subset.size();
    m_host.show_question_subset(std::move(subset), total);
}

KnowledgePointWindow* WpsOfficeKnowledgePointFilterMixin::_open_knowledge_point_window()
{
    // The window lists the whole bank's knowledge points, whatever subset the page shows now.
    const Value bank = m_host.knowledge_point_bank();
    // The callback captures this object, so it has to outlive the window it opens.
    return open_wps_office_knowledge_point_window(
        m_host.knowledge_point_owner(), pages::knowledge_point_choices(bank), bank.size(), std::nullopt,
        [this](const KnowledgePointSelection& selection) { _apply_question_indices(selection); }, m_texts);
}

} // namespace zedo::pages
