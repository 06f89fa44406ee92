// The shape of one chapter record: scores, score rows, reference snapshots, prompt segments and paths.
#include <string>

#include "base/errors.h"
#include "base/text.h"
#include "subjects/office_chapters/bank.h"

namespace zedo::subjects::chapter_bank_detail {

namespace fs = std::filesystem;
using base::ValueError;

namespace {

// A missing key, a value of another type and an int that small_int cannot return all end as an
// empty optional, so callers need only one test for bad input.
std::optional<std::int64_t> integer_of(const Value* value) {
    return value != nullptr && value->is_int() ? value->small_int() : std::nullopt;
}

// The exact hundredths of a score written as `hundredths_key`, else ten times `tenths_key`.
std::int64_t snapshot_hundredths(const Value& map, const char* hundredths_key, const char* tenths_key) {
    // Once the exact key is present it decides alone: a null, text or negative value there throws
    // instead of falling back to the tenths.
    if (const Value* exact = map.get(hundredths_key)) {
        const std::optional<std::int64_t> value = integer_of(exact);
        if (!value || *value < 0) {
            throw ValueError("chapter exact score must be a non-negative integer");
        }
        return *value;
    }
    const std::optional<std::int64_t> tenths = integer_of(map.get(tenths_key));
    if (!tenths || *tenths < 0) {
        throw ValueError("chapter score must be a non-negative integer");
    }
    // Scaling lets both spellings be compared in one unit: 25 tenths become 250 hundredths.
    return *tenths * 10;
}

// Tests presence and type only, so empty text passes. The key is put into the message, giving for
// example "chapter score-row logic must be text".
void require_texts(const Value& map, std::initializer_list<const char*> keys, const std::string& message_head) {
    for (const char* key : keys) {
        const Value* value = map.get(key);
        if (value == nullptr || !value->is_text()) {
            throw ValueError(message_head + " " + key + " must be text");
        }
    }
}

// Dereferences both lookups without testing them, so check_scores must have accepted the record
// first. With score_tenths 20 and no exact score the result is 200.
std::int64_t record_hundredths(const Value& record) {
    const Value* exact = record.get("score_hundredths");
    return exact != nullptr ? *integer_of(exact) : 10 * *integer_of(record.get("score_tenths"));
}

// Has to run before the row and snapshot checks, because they call record_hundredths, which relies
// on the integers proven here. The tenths are required even when the exact score is given, and
// zero is refused for both.
void check_scores(const Value& record) {
    const std::optional<std::int64_t> tenths = integer_of(record.get("score_tenths"));
    if (!tenths || *tenths <= 0) {
        throw ValueError("chapter score_tenths must be a positive integer");
    }
    if (const Value* exact = record.get("score_hundredths")) {
        const std::optional<std::int64_t> hundredths = integer_of(exact);
        if (!hundredths || *hundredths <= 0) {
            throw ValueError("chapter score_hundredths must be a positive integer");
        }
    }
    // An empty list is accepted, and the entries are not looked at here.
    const Value* rules = record.get("scoring_rules");
    if (rules == nullptr || !rules->is_list()) {
        throw ValueError("chapter scoring_rules must be a list");
    }
}

void check_score_rows(const Value& record) {
    const Value* rows = record.get("score_rows");
    if (rows == nullptr || !rows->is_list() || rows->items().empty()) {
        throw ValueError("chapter score_rows must be a non-empty list");
    }
    std::int64_t total = 0;
    for (std::size_t i = 0; i < rows->items().size(); ++i) {
        const Value& row = rows->items()[i];
        if (!row.is_map()) {
            throw ValueError("chapter score-row must be an object");
        }
        // Ordinals count from 1 in list order. A missing or non-integer ordinal gives an empty
        // optional, which never equals i + 1, so it fails in the same comparison.
        if (integer_of(row.get("ordinal")) != std::optional<std::int64_t>(static_cast<std::int64_t>(i + 1))) {
            throw ValueError("chapter score-row ordinals must be consecutive");
        }
        // Unlike a snapshot row, a row here must carry valid tenths even when it also has an exact
        // maximum. Zero is allowed for a single row.
        const std::optional<std::int64_t> tenths = integer_of(row.get("max_tenths"));
        if (!tenths || *tenths < 0) {
            throw ValueError("chapter score-row maximum must be non-negative");
        }
        const Value* exact = row.get("max_hundredths");
        // A present but malformed exact maximum yields an empty optional and throws below; the
        // tenths stand in only when the key is absent.
        const std::optional<std::int64_t> hundredths = exact != nullptr ? integer_of(exact) : *tenths * 10;
        if (!hundredths || *hundredths < 0) {
            throw ValueError("chapter exact score-row maximum must be non-negative");
        }
        require_texts(row, {"logic", "knowledge_point", "requirement", "standard_answer", "candidate_answer"},
                      "chapter score-row");
        // Absent and null both mean no details here, whereas check_snapshot refuses an explicit
        // null.
        const Value* details = row.get("details");
        if (details != nullptr && !details->is_null() && !details->is_list()) {
            throw ValueError("chapter score-row details must be a list");
        }
        total += *hundredths;
    }
    // Rows of 5 tenths and of 25 exact hundredths add up to 50 + 25 = 75, which matches a header
    // with score_hundredths 75 but not one with only score_tenths 7, which counts as 70.
    if (total != record_hundredths(record)) {
        throw ValueError("chapter score-row total does not match the header");
    }
}

// Checks one snapshot from the outside in: its own totals against the record, then each row, then
// the sums of the rows against those totals. The record maximum must be passed in hundredths.
void check_snapshot(const std::string& kind, const Value& snapshot, std::int64_t record_maximum) {
    if (!snapshot.is_map()) {
        throw ValueError("chapter reference score snapshot must be an object");
    }
    const std::int64_t maximum = snapshot_hundredths(snapshot, "score_hundredths", "score_tenths");
    const std::int64_t earned = snapshot_hundredths(snapshot, "earned_hundredths", "earned_tenths");
    // Since snapshot_hundredths already refuses negatives, passing this test leaves earned between
    // 0 and the maximum.
    if (maximum != record_maximum || earned > maximum) {
        throw ValueError("chapter reference score snapshot total does not match");
    }
    // Only the answer snapshot is tied to full marks; the material one may hold any earned score
    // up to the maximum.
    if (kind == "answer" && earned != maximum) {
        throw ValueError("chapter answer score snapshot must be full score");
    }
    const Value* rows = snapshot.get("rows");
    if (rows == nullptr || !rows->is_list() || rows->items().empty()) {
        throw ValueError("chapter reference score snapshot rows are required");
    }
    std::int64_t row_maximum = 0;
    std::int64_t row_earned = 0;
    for (std::size_t i = 0; i < rows->items().size(); ++i) {
        const Value& row = rows->items()[i];
        if (!row.is_map()) {
            throw ValueError("chapter reference score row must be an object");
        }
        if (integer_of(row.get("ordinal")) != std::optional<std::int64_t>(static_cast<std::int64_t>(i + 1))) {
            throw ValueError("chapter reference score row ordinals must be consecutive");
        }
        // Each row may choose its own unit for each score, as the conversion happens before
        // adding. The sums are judged only after the loop.
        row_maximum += snapshot_hundredths(row, "max_hundredths", "max_tenths");
        row_earned += snapshot_hundredths(row, "earned_hundredths", "earned_tenths");
        require_texts(row, {"logic", "knowledge_point", "requirement", "standard_answer", "candidate_answer", "result"},
                      "chapter reference score row");
        const Value* details = row.get("details");
        if (details == nullptr) {
            continue;
        }
        // Only an absent key skips the details. A null value gets past the test above and is
        // refused here because it is not a list.
        if (!details->is_list()) {
            throw ValueError("chapter reference score details must be a list");
        }
        for (const auto& detail : details->items()) {
            if (!detail.is_map()) {
                throw ValueError("chapter reference score detail must be an object");
            }
            require_texts(detail, {"knowledge_point", "requirement", "standard_answer", "candidate_answer", "result"},
                          "chapter reference score detail");
        }
    }
    // Both sums must agree: rows with maxima 100 and 50 and earned 100 and 20 need a snapshot of
    // maximum 150 and earned 120.
    if (row_maximum != maximum || row_earned != earned) {
        throw ValueError("chapter reference score row totals do not match");
    }
}

void check_snapshots(const Value& record) {
    const Value* snapshots = record.get("reference_score_snapshots");
    // Snapshots are optional as a whole, but once given they must come as a pair.
    if (snapshots == nullptr || snapshots->is_null()) {
        return;
    }
    // A size of two together with both lookups means exactly these two keys, so an additional key
    // is refused as well as a missing one.
    if (!snapshots->is_map() || snapshots->as_map().size() != 2 || snapshots->get("material") == nullptr ||
        snapshots->get("answer") == nullptr) {
        throw ValueError("chapter reference score snapshots are incomplete");
    }
    for (const char* kind : {"material", "answer"}) {
        check_snapshot(kind, *snapshots->get(kind), record_hundredths(record));
    }
}

// The size test is what rejects extra keys; the lookups alone would let them through. The argument
// must already be known to be a map.
bool has_exact_keys(const Value& map, const char* first, const char* second) {
    return map.as_map().size() == 2 && map.get(first) != nullptr && map.get(second) != nullptr;
}

// Segments are a second way of writing the prompt and its image, so they are gathered in order and
// compared with the declared fields at the end. Without an asset root the paths are checked for
// form but no file is looked up.
void check_prompt_segments(const Value& record, const std::optional<fs::path>& asset_root) {
    const Value* segments = record.get("prompt_segments");
    if (segments == nullptr) {
        return;
    }
    if (!segments->is_list() || segments->items().empty()) {
        throw ValueError("chapter prompt segments must be a non-empty list");
    }
    std::string text;
    std::optional<std::string> first_image;
    for (const auto& segment : segments->items()) {
        if (!segment.is_map()) {
            throw ValueError("chapter prompt segment must be an object");
        }
        const Value* type = segment.get("type");
        // A missing or non-text type becomes an empty string and so reaches the final branch that
        // throws.
        const std::string kind = type != nullptr && type->is_text() ? type->as_text() : std::string();
        if (kind == "text") {
            // The key test must stay on the left: it guarantees that the "text" lookup is not null
            // before it is dereferenced.
            if (!has_exact_keys(segment, "type", "text") || !segment.get("text")->is_text()) {
                throw ValueError("chapter prompt segment text is invalid");
            }
            text += segment.get("text")->as_text();
        } else if (kind == "image") {
            if (!has_exact_keys(segment, "type", "path")) {
                throw ValueError("chapter prompt segment image is invalid");
            }
            std::string path;
            // Replaces the path helper's ValueError with a message that names the segment; other
            // exception types pass through.
            try {
                path = chapter_relative_path(*segment.get("path"));
            } catch (const ValueError&) {
                throw ValueError("chapter prompt segment image path is invalid");
            }
            if (asset_root && !fs::is_regular_file(chapter_path_under(*asset_root, path, "prompt segment image"))) {
                throw ValueError("chapter prompt segment image is missing");
            }
            // Keeps the first image and ignores later ones. The path is stored as written in the
            // segment, not as returned by chapter_relative_path, because it is compared with the
            // raw question_image text.
            first_image = first_image ? first_image : std::optional<std::string>(segment.get("path")->as_text());
        } else {
            throw ValueError("chapter prompt segment type is invalid");
        }
    }
    const Value* image = record.get("question_image");
    const std::string question_image = image != nullptr && image->is_text() ? image->as_text() : std::string();
    // Text segments are joined with no separator, so "Read " and "this." match the prompt "Read
    // this." only because the space is in the first one. The prompt is dereferenced untested, so a
    // record with segments must already be known to have a text prompt.
    if (text != record.get("prompt")->as_text() || (first_image && *first_image != question_image)) {
        throw ValueError("chapter prompt segments differ from the declared prompt or image");
    }
    // Covers the opposite case: an image is declared but no segment shows it.
    if (!first_image && !question_image.empty()) {
        throw ValueError("chapter prompt segments omit the declared image");
    }
}

} // namespace

// Throws ValueError at the first broken rule and returns nothing on success. check_scores must
// stay first because the two checks after it compare against the header score it validates.
void check_record_shape(const Value& record, const std::optional<fs::path>& asset_root) {
    check_scores(record);
    check_score_rows(record);
    check_snapshots(record);
    check_prompt_segments(record, asset_root);
    const Value* image = record.get("question_image");
    // Absent, null and empty text all mean no image. A value of any other type counts as an image
    // and is left for chapter_relative_path to judge.
    const bool has_image = image != nullptr && !(image->is_text() && image->as_text().empty()) && !image->is_null();
    const std::string image_path = has_image ? chapter_relative_path(*image) : std::string();
    // Called only for the exception it may throw; the returned paths are dropped. A missing
    // directory key is passed on as a default Value instead of being skipped.
    chapter_relative_path(record.get("materials_dir") != nullptr ? *record.get("materials_dir") : Value());
    chapter_relative_path(record.get("answer_patch_dir") != nullptr ? *record.get("answer_patch_dir") : Value());
    if (asset_root && has_image && !fs::is_regular_file(chapter_path_under(*asset_root, image_path, "question image"))) {
        throw ValueError("chapter question image is missing");
    }
}

} // namespace zedo::subjects::chapter_bank_detail
