/*
 * Extends a subject 65 question bank with reviewed Office questions kept in separate sidecar
 * files. The ids of the bank are collected first; each sidecar is then read, parsed strictly,
 * checked row by row and has its images verified. A sidecar counts as a whole or not at all, and
 * the ids of an accepted one join the taken set before the next is loaded. Errors raised while
 * loading one are caught in read_verified_office_choices and noted as the reason for skipping it.
 */
#include "subjects/ms65/verified_choices.h"

#include <algorithm>
#include <set>

#include "base/errors.h"
#include "base/hash.h"
#include "base/json.h"
#include "base/paths.h"
#include "base/text.h"
#include "base/utf8.h"
#include "platform/file_identity.h"
#include "subjects/ms65/verified_question.h"

namespace zedo::subjects {

namespace {

using base::ValueError;
using ms65_verified::INVALID;
using ms65_verified::Sidecar;

// The order matters: accepted rows are appended in it, and when two sidecars use the same id the
// later one is refused if the earlier was accepted. The number is the most questions a sidecar may
// hold, and the last flag selects the spreadsheet rules.
constexpr Sidecar SIDECARS[] = {
    {"电子表格", "spreadsheet", "assets/ms_spreadsheet/choice_questions/", 88, true},
    {"字处理", "word", "assets/ms_word/choice_questions/", 88, false},
    {"演示文稿", "presentation", "assets/ms_presentation/choice_questions/", 66, false},
};
constexpr std::size_t SIDECAR_LIMIT = 512 * 1024;
constexpr std::size_t IMAGE_LIMIT = 8 * 1024 * 1024;
constexpr std::size_t IMAGE_BUDGET = 64 * 1024 * 1024;
constexpr const char* SCHEMA = "ms65.verified-office-choices.v1";

// Every broken rule gives the same message, so a skip reason built from it does not tell which
// rule failed.
void require(bool condition) {
    if (!condition) {
        throw ValueError(INVALID);
    }
}

std::vector<std::string> parts_of(const std::string& relative) {
    return base::split(relative, "/");
}

// Reads a file the content tree owns outright. The root must already be in its resolved form (no link on the
// way); the walk below it opens each folder without following links, so a folder swapped for a link while
// reading is refused rather than followed.
std::string owned_read(const std::filesystem::path& root, const std::string& relative, std::size_t limit) {
    bool resolved = false;
    try {
        // A failure to resolve the root leaves `resolved` false. The tests below then tell an
        // empty or absent root, which gets its own message, from one that exists but is not in
        // resolved form.
        resolved = !root.empty() && platform::is_fully_resolved(root);
    } catch (const base::FileSystemError&) {
    }
    if (root.empty() || (!resolved && !std::filesystem::exists(root))) {
        throw ValueError("unresolvable verified MS65 content root");
    }
    require(resolved);
    try {
        return platform::owned_read(root, parts_of(relative), limit);
    } catch (const platform::OwnedReadError&) {
        throw ValueError(INVALID);
    }
}

// Numbers with a point or an exponent must be one of the exact tenths, which are kept as decimals.
Value exact_tenth(std::string_view literal) {
    // The check below would refuse these literals too; testing them first only gives them a
    // clearer message.
    if (literal == "NaN" || literal == "Infinity" || literal == "-Infinity") {
        throw ValueError("non-finite JSON number");
    }
    // Exactly three characters are accepted: "0.5" passes, while "0.50", "5e-1", "1.0" and "0.0"
    // do not. Zero and one have to be written as whole numbers.
    require(literal.size() == 3 && literal.substr(0, 2) == "0." && literal[2] >= '1' && literal[2] <= '9');
    return Value(base::Decimal::parse(literal));
}

Value parse_sidecar(const std::string& bytes) {
    require(base::is_valid_utf8(bytes));
    base::json::ParseOptions options;
    // A repeated key is refused, so the checks that follow never judge one of two conflicting
    // values.
    options.duplicate_keys = base::json::DuplicateKeys::Refuse;
    options.max_depth = 16;
    options.parse_float = exact_tenth;
    return base::json::parse(bytes, options);
}

void check_image(const std::filesystem::path& root, const std::string& path, std::size_t& budget) {
    // The limit is the smaller of the per-image cap and what is left of the budget. The unsigned
    // subtraction at the end relies on this, since a read longer than the budget would wrap it
    // around.
    const std::string bytes = owned_read(root, path, std::min(IMAGE_LIMIT, budget));
    require(bytes.starts_with("\x89PNG\r\n\x1a\n"));
    const std::string name = path.substr(path.rfind('/') + 1);
    // The file name is the SHA-256 of the content, so an image whose bytes were changed or swapped
    // no longer matches the path its question names.
    require(base::sha256_hex(bytes) + ".png" == name);
    budget -= bytes.size();
}

Value load_sidecar(const std::filesystem::path& root, const Sidecar& sidecar, const std::set<long>& taken) {
    const Value data = parse_sidecar(owned_read(root, std::string(sidecar.folder) + "verified.json", SIDECAR_LIMIT));
    // Exactly three members, and the three lookups below must all succeed, so an unknown extra
    // member is refused as well.
    require(data.is_map() && data.as_map().size() == 3);
    const Value* schema = data.get("schema");
    const Value* subject = data.get("subject_code");
    const Value* questions = data.get("questions");
    require(schema != nullptr && schema->is_text() && schema->as_text() == SCHEMA);
    require(subject != nullptr && subject->is_text() && subject->as_text() == "65");
    require(questions != nullptr && questions->is_list() && !questions->items().empty() &&
            questions->items().size() <= sidecar.max_rows);
    std::vector<Value> rows;
    // Works on a copy, so a sidecar that fails halfway leaves the caller's set as it was. Starting
    // from the taken ids makes one insert catch clashes with the bank, with earlier sidecars and
    // within this file.
    std::set<long> ids = taken;
    std::set<long> sequences;
    std::vector<std::string> images;
    for (const auto& question : questions->items()) {
        Value row = ms65_verified::verified_choice_row(question, sidecar);
        require(ids.insert(row.get("internal_id")->as_int().get_si()).second);
        // Only spreadsheet rows need distinct sequence numbers; for the others the insert is not
        // even reached.
        require(!sidecar.spreadsheet || sequences.insert(row.get("sequence")->as_int().get_si()).second);
        for (const auto& image : ms65_verified::row_images(row)) {
            // An image shared by several rows is kept once, so it is read once and charged to the
            // budget once.
            if (std::find(images.begin(), images.end(), image) == images.end()) {
                images.push_back(image);
            }
        }
        rows.push_back(std::move(row));
    }
    // Images are opened only after every row has passed, so a malformed question is refused before
    // any image is read.
    std::size_t budget = IMAGE_BUDGET;
    for (const auto& image : images) {
        // Eight images of exactly 8 MiB use up the 64 MiB, and a ninth is refused here.
        require(budget > 0);
        check_image(root, image, budget);
    }
    // The distinct sequence numbers settle the order completely; the other sidecars keep the order
    // of their file.
    if (sidecar.spreadsheet) {
        std::stable_sort(rows.begin(), rows.end(), [](const Value& a, const Value& b) {
            return a.get("sequence")->as_int() < b.get("sequence")->as_int();
        });
    }
    return Value::list(std::move(rows));
}

// The ids of a public bank that may take sidecar rows, or nothing when the bank does not qualify.
std::optional<std::set<long>> public_ids(const Value& bank) {
    const Value* code = bank.is_map() ? bank.get("subject_code") : nullptr;
    const Value* records = bank.is_map() ? bank.get("choice_questions") : nullptr;
    if (code == nullptr || !code->is_text() || code->as_text() != "65" || records == nullptr || !records->is_list()) {
        return std::nullopt;
    }
    std::set<long> ids;
    for (const auto& record : records->items()) {
        const Value* id = record.is_map() ? record.get("internal_id") : nullptr;
        long number = 0;
        // Ids may be integers or digit texts and are compared as numbers, so 12 and "12" in one
        // bank count as a duplicate. A text with a leading zero, such as "012", is not accepted.
        if (id != nullptr && id->is_int() && id->as_int() > 0 && id->as_int().fits_slong_p()) {
            number = id->as_int().get_si();
        } else if (id != nullptr && id->is_text() && !id->as_text().empty() && id->as_text().size() <= 10 &&
                   id->as_text()[0] != '0' &&
                   std::all_of(id->as_text().begin(), id->as_text().end(), [](char c) { return c >= '0' && c <= '9'; })) {
            number = std::stol(id->as_text());
        } else {
            // One unusable id disqualifies the whole bank, because a clash with a sidecar id could
            // then not be ruled out.
            return std::nullopt;
        }
        if (!ids.insert(number).second) {
            return std::nullopt;
        }
    }
    return ids;
}

} // namespace

VerifiedOfficeChoices read_verified_office_choices(const Value& public_bank, const std::filesystem::path& content_root) {
    VerifiedOfficeChoices result;
    auto taken = public_ids(public_bank);
    if (!taken) {
        return result;
    }
    result.public_bank_accepted = true;
    for (const auto& sidecar : SIDECARS) {
        std::error_code error;
        const auto path = content_root / base::utf8_path(std::string(sidecar.folder) + "verified.json");
        // The link itself is examined, so a dangling link counts as present and is reported as
        // skipped instead of being passed over silently.
        if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
            continue; // A subject without reviewed questions for this program has no sidecar.
        }
        try {
            // load_sidecar returns only when the whole file has passed, so no rows of a failed
            // sidecar reach the result.
            const Value rows = load_sidecar(content_root, sidecar, *taken);
            for (const auto& row : rows.items()) {
                taken->insert(row.get("internal_id")->as_int().get_si());
                result.rows.append(row);
            }
        } catch (const std::exception& error) {
            result.skipped.emplace_back(std::string(sidecar.folder) + "verified.json", error.what());
        }
    }
    return result;
}

Value with_verified_office_choices(const Value& public_bank, const std::filesystem::path& content_root) {
    const VerifiedOfficeChoices choices = read_verified_office_choices(public_bank, content_root);
    if (choices.rows.items().empty()) {
        return public_bank;
    }
    Value augmented = public_bank;
    // The member is known to be a list here: rows exist only if public_ids accepted the bank, and
    // that requires it. The new rows follow the bank's own.
    Value& records = augmented.as_map()["choice_questions"];
    for (const auto& row : choices.rows.items()) {
        records.append(row);
    }
    return augmented;
}

} // namespace zedo::subjects
