/*
 * Builds the output row of a question that has passed its checks, and reads the image paths back
 * out of such a row. build_verified_row copies checked members as they are, derives the id, the
 * combined analysis and the source sentence, and adds optional keys only when the question has
 * them. It dereferences required members without testing them, so the checks must come first.
 * row_images later reads the same optional image keys and skips the absent ones.
 */
#include <algorithm>

#include "subjects/ms65/verified_question.h"

namespace zedo::subjects::ms65_verified {

namespace {

// The separator is added only once there is text before it, so sessions 12 and 15 give "12、15" and
// an empty list gives an empty string.
std::string join_sessions(const Value& sessions) {
    std::string joined;
    for (const auto& session : sessions.items()) {
        joined += (joined.empty() ? "" : "、") + session.as_int().get_str();
    }
    return joined;
}

// Needs at least one session, and a month text with the year in its first four characters and the
// month from index 5. With sessions 15 and 12 and month "2024-03", the text names sessions 15、12,
// then 2024年3月 with session 15: stoi drops the leading zero, and the first listed session is taken
// as the latest.
Value source_text(const Value& question) {
    const Value& sessions = *question.get("exam_sessions");
    const std::string& month = question.get("latest_exam_month")->as_text();
    return Value("本题为第" + join_sessions(sessions) + "次考试真题；最近一次考试时间为" + month.substr(0, 4) + "年" +
                 std::to_string(std::stoi(month.substr(5))) + "月(第" + sessions.items().front().as_int().get_str() +
                 "次考试)");
}

Value texts_list(const std::vector<std::string>& items) {
    Value list = Value::list();
    for (const auto& item : items) {
        list.append(Value(item));
    }
    return list;
}

} // namespace

Value build_verified_row(const Value& question, const std::vector<std::string>& answers, const Sidecar& sidecar) {
    const std::string reference = question.get("reference_answer")->as_text();
    const std::string analysis = question.get("analysis")->as_text();
    base::Map row;
    row.set(Value("internal_id"), *question.get("internal_id"));
    row.set(Value("sequence"), *question.get("sequence"));
    // Module "word" with internal id 17 gives "ms65_word_17".
    row.set(Value("id"), Value(std::string("ms65_") + sidecar.module + "_" + question.get("internal_id")->as_int().get_str()));
    row.set(Value("subject"), Value("二级MS Office高级应用与设计"));
    row.set(Value("chapter"), Value(sidecar.chapter));
    row.set(Value("knowledge_point"), Value(sidecar.chapter));
    row.set(Value("category"), Value("选择题"));
    row.set(Value("question_type"), Value("单选"));
    row.set(Value("title"), *question.get("title"));
    row.set(Value("question"), *question.get("title"));
    row.set(Value("options"), *question.get("options"));
    row.set(Value("score"), Value(1));
    // Takes the first letter only, so `answers` must not be empty; the whole list goes into
    // `correct_answers`.
    row.set(Value("answer"), Value(answers.front()));
    row.set(Value("correct_answers"), texts_list(answers));
    row.set(Value("reference_answer"), Value(reference));
    // A reference answer is put in front of the analysis under its own heading. Without one the
    // analysis stands alone, and `explanation` holds the bare analysis either way.
    row.set(Value("analysis"), Value(reference.empty() ? analysis : "【参考答案】" + reference + "\n【解析】" + analysis));
    row.set(Value("explanation"), Value(analysis));
    row.set(Value("exam_sessions"), *question.get("exam_sessions"));
    row.set(Value("source_text"), source_text(question));
    row.set(Value("observed_option_scores"), *question.get("observed_option_scores"));
    row.set(Value("evidence"), *question.get("evidence"));
    if (const Value* order = question.get("standard_order")) {
        row.set(Value("standard_order"), Value::tuple(order->items()));
    }
    if (const Value* lines = question.get("standard_score_lines")) {
        // Both levels become tuples: the outer sequence and each pair inside it.
        Value pairs = Value::tuple();
        for (const auto& pair : lines->items()) {
            pairs.append(Value::tuple(pair.items()));
        }
        row.set(Value("standard_score_lines"), std::move(pairs));
    }
    for (const char* key : {"question_image", "analysis_image"}) {
        if (const Value* image = question.get(key)) {
            row.set(Value(key), *image);
        }
    }
    // An empty map counts as no images, so the key appears in the row only with at least one
    // entry.
    const Value* images = question.get("option_images");
    if (images != nullptr && !images->as_map().empty()) {
        row.set(Value("option_images"), *images);
    }
    return Value(std::move(row));
}


std::vector<std::string> row_images(const Value& row) {
    std::vector<std::string> images;
    // A null pointer means the key is absent. The linear search keeps the paths in first-seen
    // order: question, analysis, then options.
    const auto add = [&](const Value* path) {
        if (path != nullptr && std::find(images.begin(), images.end(), path->as_text()) == images.end()) {
            images.push_back(path->as_text());
        }
    };
    add(row.get("question_image"));
    add(row.get("analysis_image"));
    if (const Value* options = row.get("option_images")) {
        for (const auto& entry : options->as_map()) {
            add(&entry.value);
        }
    }
    return images;
}

} // namespace zedo::subjects::ms65_verified
