/*
 * Converts raw bank records into the question maps that the practice page reads, filling in a
 * fallback for what a record lacks. Options become tuples of letter, visible text and image path,
 * the shape that `choice_option_parts` takes apart again, and several correct answers become one
 * comma-joined text for `correct_letters`. Placeholder questions carry the same basic keys, so the
 * page can treat both kinds alike. Image paths pass through the asset resolver during the
 * conversion, so its exceptions reach the caller.
 */
#include "pages/choice/records.h"

#include <algorithm>

#include "base/record_text.h"
#include "base/text.h"

namespace zedo::pages {

namespace {

constexpr const char* OTHER_POINT = "其他";
constexpr int FIRST_INTERNAL_ID = 7704;

// The pointer refers into `map` and must not outlive it; a value that is not a map has no members.
const Value* member(const Value& map, std::string_view key)
{
    return map.is_map() ? map.as_map().find(key) : nullptr;
}

Value member_or(const Value& map, std::string_view key, Value fallback)
{
    // The fallback replaces a missing key only; a key that is present keeps its value, whatever
    // that is.
    const Value* found = member(map, key);
    return found ? *found : std::move(fallback);
}

std::string question_type(const Value& record)
{
    const Value* raw = member(record, "question_type");
    std::string type = raw ? base::text_of(raw) : "单选";
    if (type.empty()) {
        type = "单选";
    }
    if (type == "单选题" || type == "多选题") {
        type = type.substr(0, type.size() - std::string_view("题").size());
    }
    // The result ends in "题": "单选" becomes "单选题", and "判断题" stays as it is. A missing or empty
    // type ends up as "单选题".
    if (!type.ends_with("题")) {
        type += "题";
    }
    return type;
}

std::string resolved(const Value* raw, const AssetResolver& resolve)
{
    const std::string path = base::text_of(raw);
    // An empty path never reaches the resolver, and without a resolver the path is used as stored.
    if (path.empty() || !resolve) {
        return path;
    }
    return resolve(path);
}

// Accepts two shapes: a map from letter to text, or a list of maps with `label` and `text`. Labels
// of the list are upper-cased, while map keys are taken as written and must already match the
// upper-case letters looked up later. A repeated label keeps its last text.
std::map<std::string, std::string> option_texts(const Value* raw)
{
    std::map<std::string, std::string> texts;
    if (raw && raw->is_map()) {
        for (const auto& [key, text] : raw->as_map()) {
            texts[base::text_of(&key)] = base::text_of(&text);
        }
    } else if (raw && raw->is_sequence()) {
        for (const Value& entry : raw->items()) {
            if (entry.is_map()) {
                texts[base::to_upper(base::member_text(entry, "label"))] = base::member_text(entry, "text");
            }
        }
    }
    return texts;
}

Value record_options(const Value& record, const AssetResolver& resolve)
{
    const std::map<std::string, std::string> texts = option_texts(member(record, "options"));
    const Value* images = member(record, "option_images");
    Value options = Value::tuple();
    // This loop sets the order A to G, whatever order the record uses; other letters are not
    // picked up.
    for (const char* letter : {"A", "B", "C", "D", "E", "F", "G"}) {
        const auto text = texts.find(letter);
        const std::string body = text == texts.end() ? std::string() : text->second;
        const Value* image = images && images->is_map() ? images->as_map().find(letter) : nullptr;
        const std::string image_path = base::text_of(image);
        // An option needs a text or an image. One with only an image stays and shows the bare
        // label "（B）". Skipped letters are not closed up, so A and C remain A and C and still
        // match the correct letters.
        if (body.empty() && image_path.empty()) {
            continue;
        }
        // The bank letter is also written into the text; `replace_option_label` swaps it for the
        // display letter after the shuffle.
        const std::string visible = "（" + std::string(letter) + "）" + body;
        options.append(Value::tuple({Value(letter), Value(visible), Value(resolved(image, resolve))}));
    }
    return options;
}

// Brings all forms to a tuple: a list keeps its items, a single 73 becomes (73), and null becomes
// an empty tuple.
Value sequence_tuple(const Value& raw)
{
    if (raw.is_sequence()) {
        return Value::tuple(raw.items());
    }
    return raw.is_null() ? Value::tuple() : Value::tuple({raw});
}

Value record_exam_sessions(const Value& record)
{
    // The record's own key wins as soon as it exists, even when it is null or empty; only then is
    // the nested `source` asked. The fixed session is used when neither has the key.
    if (const Value* own = member(record, "exam_sessions")) {
        return sequence_tuple(*own);
    }
    const Value* source = member(record, "source");
    if (const Value* nested = source && source->is_map() ? member(*source, "exam_sessions") : nullptr) {
        return sequence_tuple(*nested);
    }
    return Value::tuple({Value(77)});
}

Value record_source_text(const Value& record)
{
    if (const Value* own = member(record, "source_text")) {
        return *own;
    }
    const Value* source = member(record, "source");
    const Value* nested = source && source->is_map() ? member(*source, "source_text") : nullptr;
    return nested ? *nested : Value("");
}

Value correct_text(const Value& record)
{
    const Value* raw = member(record, "correct_answers");
    // A list of A and C becomes "A,C", which `correct_letters` splits again. A value that is not a
    // list is passed on as its text.
    if (raw && raw->is_sequence()) {
        std::string joined;
        for (const Value& item : raw->items()) {
            joined.append(joined.empty() ? "" : ",").append(base::text_of(&item));
        }
        return Value(joined);
    }
    return Value(base::text_of(raw));
}

} // namespace

Value choice_question_from_record(int number, const Value& record, const AssetResolver& resolve,
                                  const ChoiceQuestionHook& extend)
{
    base::Map question;
    question["number"] = Value(number);
    // A record without an id gets one from its number: number 1 gives 7704 and number 3 gives
    // 7706.
    question["internal_id"] = member_or(record, "internal_id", Value(FIRST_INTERNAL_ID + number - 1));
    question["category"] = member_or(record, "knowledge_point", Value(OTHER_POINT));
    question["chapter"] = member_or(record, "chapter", Value(""));
    question["type"] = Value(question_type(record));
    // `title` is looked for before `stem`.
    const Value* title = base::first_present(record, {"title", "stem"});
    question["title"] = title ? *title : Value("");
    question["question_image"] = Value(resolved(member(record, "question_image"), resolve));
    question["options"] = record_options(record, resolve);
    question["correct"] = correct_text(record);
    question["score"] = member_or(record, "score", Value(1));
    question["exam_sessions"] = record_exam_sessions(record);
    question["analysis"] = member_or(record, "analysis", Value(""));
    question["analysis_image"] = Value(resolved(member(record, "analysis_image"), resolve));
    question["source_text"] = record_source_text(record);
    question["tags"] = member_or(record, "tags", Value::map());
    // Runs last, so the hook finds all the standard keys in place and may add to them or overwrite
    // them.
    if (extend) {
        extend(record, question);
    }
    return Value(std::move(question));
}

std::vector<Value> placeholder_choice_questions(const std::string& name, long long count)
{
    std::vector<Value> questions;
    // A count of zero or less gives an empty list.
    for (long long i = 1; i <= count; ++i) {
        Value options = Value::tuple();
        const char* texts[] = {"（A）可变分区存储管理", "（B）分区存储管理", "（C）请求分页式管理",
                               "（D）段页式存储管理"};
        const char* letters[] = {"A", "B", "C", "D"};
        for (int k = 0; k < 4; ++k) {
            options.append(Value::tuple({Value(letters[k]), Value(texts[k]), Value("")}));
        }
        base::Map question;
        question["number"] = Value(i);
        question["internal_id"] = Value(FIRST_INTERNAL_ID + i - 1);
        question["category"] = Value(name);
        question["chapter"] = Value("");
        question["type"] = Value("单选题");
        question["title"] = Value("如果作业的逻辑地址空间大于计算机实际的物理内存空间，则应采用的存储管理技术是");
        question["question_image"] = Value("");
        question["options"] = std::move(options);
        // Refers to the bank letters set in the loop above, so it has to change along with the
        // option texts if their order changes.
        question["correct"] = Value("C");
        question["score"] = Value(1);
        question["exam_sessions"] = Value::tuple({Value(73), Value(72), Value(63), Value(62)});
        question["analysis"] = Value("当作业的逻辑地址空间大于实际物理内存空间时，需要采用虚拟存储管理技术。"
                                     "请求分页式管理可以按需调入页面，是解决这类问题的典型方式。");
        question["analysis_image"] = Value("");
        question["source_text"] = Value("");
        question["tags"] = Value::map();
        questions.emplace_back(std::move(question));
    }
    return questions;
}

} // namespace zedo::pages
