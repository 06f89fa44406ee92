#include "wps_word_scoring/wps_word_reference_scores.h"

#include <algorithm>
#include <system_error>

#include "base/hash.h"
#include "base/text.h"
#include "wps_word_scoring/value_numbers.h"

namespace zedo::wps_word_scoring {

namespace fs = std::filesystem;

// Question 1's last answer total is 245, as registered for its answer snapshot.
const std::map<int, StepReferenceTotals> REFERENCE_STEP_TOTAL_UNITS = {
    {1, {{5, 25, 0, 90, 115, 200}, {25, 40, 90, 115, 200, 245}}},
    {2, {{0, 30, 55, 65, 100, 155, 185}, {30, 55, 65, 100, 155, 185, 250}}},
    {3, {{0, 50, 100, 140, 170}, {50, 100, 140, 170, 250}}},
    {4, {{0, 50, 80, 140, 160}, {50, 80, 140, 160, 250}}},
    {5, {{5, 50, 80, 130, 170}, {50, 80, 130, 170, 250}}},
    {6, {{0, 50, 100, 150, 200}, {50, 100, 150, 200, 250}}},
    {7, {{0, 55, 130, 155, 205}, {55, 130, 155, 205, 250}}},
    {8, {{0, 50, 80, 100, 140, 160, 210}, {50, 80, 100, 140, 160, 210, 250}}},
    {9, {{0, 15, 45, 135, 190, 210}, {15, 45, 135, 190, 210, 250}}},
    {10, {{0, 20, 70, 100, 140, 190, 220}, {20, 70, 100, 140, 190, 220, 250}}},
    {11, {{0, 30, 70, 110, 150, 180, 220}, {30, 70, 110, 150, 180, 220, 250}}},
    {12, {{0, 50, 75, 105, 135, 195, 225}, {50, 75, 105, 135, 195, 225, 250}}},
    {13, {{0, 10, 60, 120, 160, 190, 220}, {10, 60, 120, 160, 190, 220, 250}}},
    {14, {{0, 20, 30, 75, 110, 130, 190}, {20, 30, 75, 110, 130, 190, 250}}},
    {15, {{0, 10, 45, 95, 120, 175, 185}, {10, 45, 95, 120, 175, 185, 250}}},
    {16, {{0, 20, 70, 100, 175, 195}, {20, 70, 100, 175, 195, 250}}},
    {17, {{0, 10, 60, 95, 130, 200, 210}, {10, 60, 95, 130, 200, 210, 250}}},
    {18, {{0, 10, 30, 55, 110, 175, 210}, {10, 30, 55, 110, 175, 210, 250}}},
    {19, {{0, 40, 90, 135, 200, 220}, {40, 90, 135, 200, 220, 250}}},
    {20, {{0, 27, 58, 90, 153, 181}, {27, 58, 90, 153, 181, 250}}},
};

namespace {

std::string manifest_key(const base::Value* value)
{
    std::string text = value != nullptr && value->is_text() ? value->as_text() : std::string();
    std::replace(text.begin(), text.end(), '\\', '/');
    return base::to_lower(base::strip_chars(text, "/"));
}

std::optional<int> ordinal_of(const base::Value* value)
{
    if (value == nullptr) {
        return std::nullopt;
    }
    if (value->is_int() && value->small_int() && *value->small_int() > 0 && *value->small_int() < 1000) {
        return static_cast<int>(*value->small_int());
    }
    if (value->is_text()) {
        const std::string text = base::strip(value->as_text());
        if (!text.empty() && text.size() < 4 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return std::stoi(text);
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<long> reference_total_units_for_snapshot(const base::Value& question,
                                                            const fs::path& candidate_document_path,
                                                            const std::string& practice_step_id,
                                                            const std::string& snapshot_kind)
{
    try {
        const auto ordinal = ordinal_of(question.get("ordinal"));
        const auto row = ordinal ? REFERENCE_STEP_TOTAL_UNITS.find(*ordinal) : REFERENCE_STEP_TOTAL_UNITS.end();
        std::error_code error;
        const base::Value* steps = question.get("practice_steps");
        if (row == REFERENCE_STEP_TOTAL_UNITS.end() || !fs::is_regular_file(candidate_document_path, error) ||
            steps == nullptr || !steps->is_sequence() || (snapshot_kind != "material" && snapshot_kind != "answer")) {
            return std::nullopt;
        }
        std::optional<std::size_t> index;
        for (std::size_t position = 0; position < steps->items().size(); ++position) {
            const base::Value* id = steps->items()[position].get("id");
            if (id != nullptr && id->is_text() && id->as_text() == practice_step_id) {
                if (index) {
                    return std::nullopt;
                }
                index = position;
            }
        }
        const std::vector<long>& totals = snapshot_kind == "material" ? row->second.materials : row->second.answers;
        if (!index || totals.size() != steps->items().size()) {
            return std::nullopt;
        }
        const base::Value& step = steps->items()[*index];
        const base::Value* manifest = step.get(snapshot_kind == "material" ? "material_files" : "answer_files");
        const std::string wanted = manifest_key(question.get("candidate_document"));
        const base::Value* match = nullptr;
        for (const base::Value& entry : sequence_items(manifest)) {
            if (manifest_key(entry.get("path")) == wanted) {
                match = &entry;
                break;
            }
        }
        if (match == nullptr) {
            return std::nullopt;
        }
        const base::Value* size = match->get("size");
        const base::Value* sha = match->get("sha256");
        const auto actual_size = fs::file_size(candidate_document_path, error);
        if (error || size == nullptr || !size->is_int() || !size->small_int() ||
            *size->small_int() != static_cast<std::int64_t>(actual_size) || sha == nullptr || !sha->is_text() ||
            base::to_lower(sha->as_text()) != base::sha256_file_hex(candidate_document_path)) {
            return std::nullopt;
        }
        return totals[*index];
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace zedo::wps_word_scoring
