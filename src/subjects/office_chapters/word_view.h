#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"
#include "formats/xml_tree.h"
#include "wps_word_scoring/package_reader.h"
#include "wps_word_scoring/paragraph_view.h"
#include "wps_word_scoring/reference14.h"

// The Word chapter checks over the document and numbering views of wps_word_scoring/paragraph_view.h.
namespace zedo::subjects::word_chapter {

using base::Value;
using formats::XmlElement;

using wps_word_scoring::chinese_counting;
using wps_word_scoring::DocumentView;
using wps_word_scoring::first_value;
using wps_word_scoring::NumberingView;
using wps_word_scoring::ParagraphNumbering;
using wps_word_scoring::switched_on;

/// The readable text of a value: "未设置" for null, "是"/"否", list items joined with "；", objects as
/// canonical JSON, numbers as their shortest decimal text.
std::string readable(const Value& value);
/// The text, or the readable text of null when there is none.
std::string readable_text(const std::optional<std::string>& text);
/// Whether two values have the same canonical JSON text.
bool canonical_equal(const Value& a, const Value& b);

/// The content root of the Word chapter scorer: `asset_root`, else the chapter module root, resolved.
std::filesystem::path content_root_of(const std::optional<std::filesystem::path>& asset_root);
/// Every reviewed-profile check of `validate_word_chapter_scoring` against the source bank under `root`
/// (already resolved); the selected source rules.
Value selected_source_rules(const Value& record, const std::filesystem::path& root);
/// Exact hundredths of a Word chapter rule's units; positive, else ValueError.
std::int64_t word_units_to_hundredths(const Value& units);

/// One condition's detail: the texts, `status` ("correct", "wrong" or "incomplete"), `correct` and the
/// Chinese `result` of the status.
Value make_detail(const std::string& requirement, const std::string& standard, const std::string& candidate,
                  const std::string& knowledge_point, const std::string& logic, const std::string& status);
/// A decided detail: status "correct" or "wrong".
Value decided_detail(const std::string& requirement, const std::string& standard, const std::string& candidate,
                     const std::string& knowledge_point, const std::string& logic, bool correct);

/// The details of one check (see the scorer): each detail has requirement, standard and candidate answers,
/// knowledge point, logic, status, correct and result.
Value numbering_details(const Value& check, const DocumentView& document, const NumberingView& numbering,
                        bool with_indent_detail);
Value heading_details(const Value& check, const DocumentView& document);
Value reference_details(const Value& rule, const wps_word_scoring::Reference14Evaluator& evaluator);
/// The undecided details of a numbering check, with `error` as candidate answer.
Value numbering_incomplete_details(const Value& check, bool with_indent_detail, const std::string& error);
/// The details of a check that could not be decided, with `error` as candidate answer.
Value incomplete_details(const Value& check, const Value& rule, const std::string& error);
/// The score row of a rule worth `hundredths` from its details; a `status` that is not empty overrides the
/// derived one.
Value score_row(const Value& rule, std::int64_t hundredths, const Value& details, std::string_view status = {});

} // namespace zedo::subjects::word_chapter
