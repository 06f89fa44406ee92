#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/value.h"

// The knowledge-point filter of the office spreadsheet and presentation pages: the choices of a bank (one per
// knowledge-point label, with the bank positions of its questions) and the check of a chosen subset.
namespace zedo::pages {

/// One knowledge point and the positions (from 0) of its questions in the whole bank, in bank order.
struct KnowledgePointChoice {
    std::string label;
    std::vector<std::size_t> indices;
    bool operator==(const KnowledgePointChoice&) const = default;
};

/// The label under which the questions without any knowledge point are collected.
inline constexpr const char* UNLABELLED_KNOWLEDGE_POINT = "未标注知识点";

/// The texts of one page family's knowledge-point window.
struct KnowledgePointTexts {
    const char* window_title;
    const char* description;
    const char* empty_message;
};
inline constexpr KnowledgePointTexts WPS_OFFICE_KNOWLEDGE_POINT_TEXTS{
    "WPS章节知识点", "选择一个知识点后将在当前 WPS 练习页中筛选题目。", "当前没有可用的知识点。"};
inline constexpr KnowledgePointTexts WPS_SPREADSHEET_KNOWLEDGE_POINT_TEXTS{
    "WPS表格章节知识点", "选择一个知识点后将在当前 WPS 表格练习页中筛选题目。", "当前没有可用的 WPS 表格知识点。"};
inline constexpr KnowledgePointTexts WPS_PRESENTATION_KNOWLEDGE_POINT_TEXTS{
    "WPS演示章节知识点", "选择一个知识点后将在当前 WPS 演示练习页中筛选题目。", "当前没有可用的 WPS 演示知识点。"};

/// The choices of a bank: each record's `knowledge_points` entries that are maps give their trimmed `label`
/// (empty labels and repeats within the record skipped); labels open choices in order of first appearance, and
/// the records without any label come last under UNLABELLED_KNOWLEDGE_POINT.
std::vector<KnowledgePointChoice> knowledge_point_choices(const base::Value& records);

/// The indices as positions, in the given order. Throws ValueError "question_indices must be a non-empty list or
/// tuple", "question_indices contains an out-of-range question index" (not an integer, a boolean, or outside 0
/// to count − 1) or "question_indices cannot contain duplicate question indices".
std::vector<std::size_t> validated_question_indices(const base::Value& indices, std::size_t question_count);

} // namespace zedo::pages
