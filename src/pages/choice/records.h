#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/value.h"
#include "pages/choice/session.h"
#include "pages/exam_sessions.h"

// The data of the choice practice page: practice questions built from bank records, the knowledge-point rail,
// the shuffled and relabelled options, the explanation's option letters, the source line and the exam-session
// dates. Practice questions are maps, so that the learning records and notes read them like any bank record.
namespace zedo::pages {

/// Turns a trimmed, non-empty image path of a record into the path the page shows; it raises when the path may
/// not be used (for example one that leaves the subject's content root).
using AssetResolver = std::function<std::string(const std::string& trimmed)>;

/// One rail entry: a knowledge point and its question count.
struct KnowledgePoint {
    std::string name;
    long long count = 0;
    bool operator==(const KnowledgePoint&) const = default;
};
using KnowledgeRail = std::vector<KnowledgePoint>;

/// What the rail and the question lists depend on.
struct ChoiceBankContext {
    std::string subject_code;
    std::optional<std::string> chapter;
    std::optional<std::string> source_chapter; ///< defaults to `chapter`
    Value bank = Value::map();                 ///< the subject's choice bank

    /// The source chapter, else the chapter (absent when neither is given).
    std::optional<std::string> effective_chapter() const;
    /// The bank's `choice_questions` list (copied).
    std::vector<Value> records() const;
    /// The bank's `chapters` entry whose `name` is the source chapter, else an empty map.
    Value chapter_config() const;
    /// Subject 66 with the source chapter (else the chapter) "公共基础".
    bool is_python_public_chapter() const;
};

/// The ten-entry rail shown when a bank has no choice records.
const KnowledgeRail& default_choice_rail();

/// The rail of all knowledge points of `records`: the bank's own point order first, then first-record order;
/// "其他" is left out.
KnowledgeRail all_choice_knowledge_points(const ChoiceBankContext& context, const std::vector<Value>& records);

/// The rail of a page.
KnowledgeRail build_choice_rail(const ChoiceBankContext& context);

/// Adds a page's own fields to a practice question built from `record`.
using ChoiceQuestionHook = std::function<void(const Value& record, base::Map& question)>;

/// The practice question of the record at position `number` (from 1).
Value choice_question_from_record(int number, const Value& record, const AssetResolver& resolve = {},
                                  const ChoiceQuestionHook& extend = {});

/// `count` copies of the fixed sample question for an empty knowledge point `name`.
std::vector<Value> placeholder_choice_questions(const std::string& name, long long count);

/// The practice questions of rail entry `point` (placeholders when it has no records).
std::vector<Value> choice_questions_for_point(const ChoiceBankContext& context, const KnowledgePoint& point,
                                              const AssetResolver& resolve = {}, const ChoiceQuestionHook& extend = {});

/// One option as (letter, visible text, image path); a two-part option has no image.
struct OptionParts {
    std::string letter;
    std::string text;
    std::string image;
};
OptionParts choice_option_parts(const Value& option);

/// The option text with a leading label ("A.", "(b)", "（C）", "D：") replaced by "（letter）", or that prefix
/// put in front when there is none.
std::string replace_option_label(std::string_view text, std::string_view letter);

/// The options of one showing of a question, in display order, with both letter maps.
struct DisplayOptions {
    std::vector<OptionParts> options; ///< display letter, relabelled text, image path
    std::map<std::string, std::string> display_to_bank;
    std::map<std::string, std::string> bank_to_display;
};
/// Puts the question's options in a uniformly random order and relabels them A, B, C... in that order.
DisplayOptions shuffled_display_options(const Value& question, const ChoiceRandom& random = {});

/// The explanation with option letters rewritten through `bank_to_display` (bracketed letters, letters after
/// "答案是" and the like, and letters before "选项"); letters without an entry stay.
std::string remap_analysis_option_labels(std::string_view text,
                                         const std::map<std::string, std::string>& bank_to_display);

/// The correct letters of a question: `correct` split at ",", trimmed, upper-cased, empty parts dropped.
std::vector<std::string> correct_letters(const Value& question);

} // namespace zedo::pages
