/*
 * Scores a candidate document against one chapter record by running one check per selected rule
 * and turning the resulting details into rows and totals. Validation comes first, in the
 * constructor and again in score(), which also compares the caller's rules with the source. All
 * checks of one run share the same lazily opened views of the document. A failure in a view or a
 * check is turned into an incomplete row that earns nothing, so the remaining rules are still
 * scored.
 */
#include <functional>
#include <memory>

#include "base/errors.h"
#include "base/json.h"
#include "subjects/office_chapters/word_scoring.h"
#include "subjects/office_chapters/word_view.h"

namespace zedo::subjects {

namespace {

using base::ValueError;
namespace fs = std::filesystem;
using namespace word_chapter;

// The CH233 list is judged on its first and last items only, numbered with full-width full stops; the
// first-line indent of the last item becomes a detail of its own.
Value native_ch233_check(const Value& rule_id) {
    // The id is inserted as JSON text, with its quotes and escapes, so the joined string parses
    // whatever characters the id holds.
    return base::json::parse(R"({"handler": "native_ch233_numbering",
        "paragraph_prefixes": ["嘎所又被称为声音大歌", "嘎吉又叫叙事大歌"], "numbers": [1, 4],
        "num_format": "decimal", "level_texts": ["%1．"], "first_line_chars": null, "rule_id": )" +
                             base::json::dumps_canonical(rule_id) + "}");
}

// Both the id and the internal id must match; a missing member or one of another type gives false,
// and the profile's own check is then used.
bool is_native_ch233(const Value& record) {
    const Value* id = record.get("id");
    const Value* internal_id = record.get("internal_id");
    return id != nullptr && id->is_text() && id->as_text() == "WPSWORD-CH233" && internal_id != nullptr &&
           internal_id->is_int() && internal_id->as_int64() == 37526;
}

// A view built at most once per scoring; its failure is kept and reported by every rule that needs it.
template <typename T> class Lazy {
public:
    explicit Lazy(std::function<std::unique_ptr<T>()> build) : m_build(std::move(build)) {}
    // Returns the value, building it on the first call. The reference lasts as long as this
    // object, and a failed build comes back as ValueError with the first message, whatever its
    // original type.
    const T& get() {
        if (!m_built) {
            // Set before the build runs, so a build that throws is not tried again for the next
            // rule.
            m_built = true;
            try {
                m_value = m_build();
            } catch (const std::exception& error) {
                m_error = error.what();
            }
        }
        if (!m_value) {
            throw ValueError(m_error);
        }
        return *m_value;
    }

private:
    std::function<std::unique_ptr<T>()> m_build;
    std::unique_ptr<T> m_value;
    std::string m_error;
    bool m_built = false;
};

// The document, its numbering and the reference evaluator of one scoring, each built at most once.
class DocumentViews {
public:
    // Nothing is opened here; the builders run on first use. Two of them capture `this`, so the
    // object has to stay at its address once constructed.
    explicit DocumentViews(const fs::path& path)
        : m_document([this, path] {
              m_package = std::make_unique<wps_word_scoring::DocxPackage>(path);
              return std::make_unique<DocumentView>(*m_package);
          }),
          m_numbering([this] { return std::make_unique<NumberingView>(*m_package, m_document.get()); }),
          m_reference([path] { return std::make_unique<wps_word_scoring::Reference14Evaluator>(path); }) {}

    // The details of one rule's check; raises what the views or the check raise.
    Value details(const Value& check, const Value& rule) {
        const std::string handler = check.as_map().at("handler").as_text();
        // The document has to be fetched before the numbering, because building it sets m_package,
        // which the numbering builder dereferences. It is also fetched for reference14, so an
        // unreadable document makes those rules incomplete too.
        const DocumentView& document = m_document.get();
        if (handler == "automatic_numbering" || handler == "native_ch233_numbering") {
            return numbering_details(check, document, m_numbering.get(), handler == "native_ch233_numbering");
        }
        if (handler == "reference14") {
            return reference_details(rule, m_reference.get());
        }
        // Every other handler name ends up here; in the profiles these are heading_style,
        // heading_spacing and heading_alignment.
        return heading_details(check, document);
    }

private:
    // Declared before the views built from it, so it is destroyed after them.
    std::unique_ptr<wps_word_scoring::DocxPackage> m_package;
    Lazy<DocumentView> m_document;
    Lazy<NumberingView> m_numbering;
    Lazy<wps_word_scoring::Reference14Evaluator> m_reference;
};

// The sums stay integers until this point, and only the unit figures are floating point: 25
// hundredths become 2.5 units.
Value totals(Value rows, std::int64_t max_total, std::int64_t earned_total, std::int64_t incomplete) {
    base::Map result;
    result.set("rows", std::move(rows));
    result.set("max_hundredths", max_total);
    result.set("earned_hundredths", earned_total);
    result.set("max_units", static_cast<double>(max_total) / 10.0);
    result.set("earned_units", static_cast<double>(earned_total) / 10.0);
    result.set("incomplete_count", incomplete);
    return Value(std::move(result));
}

std::string joined(const Value& details, const char* key) {
    std::string text;
    for (std::size_t i = 0; i < details.items().size(); ++i) {
        text += (i == 0 ? "" : "；") + details.items()[i].as_map().at(key).as_text();
    }
    return text;
}

// A status that is not empty wins; otherwise a single incorrect detail makes the row "wrong".
std::string row_status(const Value& details, std::string_view status) {
    if (!status.empty()) {
        return std::string(status);
    }
    const bool all_correct = std::all_of(details.items().begin(), details.items().end(),
                                         [](const Value& detail) { return detail.as_map().at("correct").as_bool(); });
    return all_correct ? "correct" : "wrong";
}

} // namespace

Value word_chapter::score_row(const Value& rule, std::int64_t hundredths, const Value& details,
                              std::string_view status) {
    const std::string decided = row_status(details, status);
    // Points are all or nothing: a rule worth 20 hundredths with one of three details wrong earns
    // 0, not a share.
    const std::int64_t earned = decided == "correct" ? hundredths : 0;
    const Value* ordinal = rule.get("source_ordinal");
    const Value* logic = rule.get("logic");
    base::Map row;
    row.set("rule_id", rule.as_map().at("id"));
    row.set("ordinal", ordinal != nullptr ? *ordinal : Value());
    row.set("max_hundredths", hundredths);
    row.set("earned_hundredths", earned);
    row.set("max_units", static_cast<double>(hundredths) / 10.0);
    row.set("earned_units", static_cast<double>(earned) / 10.0);
    row.set("status", decided);
    row.set("correct", decided == "correct");
    // Several details are marked as joined by "and"; with one detail or none the rule's own logic
    // is shown, or "单一" when it has none.
    row.set("logic", details.items().size() > 1 ? "并且" : (logic != nullptr ? readable(*logic) : "单一"));
    for (const char* key : {"knowledge_point", "requirement", "standard_answer", "candidate_answer"}) {
        row.set(key, joined(details, key));
    }
    row.set("details", details);
    return Value(std::move(row));
}

WpsChapterWordScorer::WpsChapterWordScorer(const Value& record, const std::optional<fs::path>& asset_root)
    : m_record(record), m_content_root(content_root_of(asset_root)) {
    // Called only for its exceptions; the rules it returns are selected again by score().
    selected_source_rules(m_record, m_content_root);
}

Value WpsChapterWordScorer::score(const fs::path& document_path, const Value& rules) {
    // The bank is read again, so a bank changed since construction makes this call throw instead
    // of scoring by outdated rules.
    const Value selected = selected_source_rules(m_record, m_content_root);
    if (!canonical_equal(rules, selected)) {
        throw ValueError("runtime Word rules differ from reviewed source subset");
    }
    DocumentViews views(document_path);
    const Value& checks = m_record.as_map().at("chapter_scoring").as_map().at("checks");
    Value rows = Value::list();
    std::int64_t max_total = 0;
    std::int64_t earned_total = 0;
    std::int64_t incomplete = 0;
    for (std::size_t i = 0; i < selected.items().size(); ++i) {
        const Value& rule = selected.items()[i];
        // Check i belongs to rule i because selected_source_rules follows the order of the checks.
        // For WPSWORD-CH233 the profile's check is replaced only at this point; the record itself
        // must still carry the profile's version to pass validation.
        const Value check = is_native_ch233(m_record) ? native_ch233_check(rule.as_map().at("id")) : checks.items()[i];
        const std::int64_t hundredths = word_units_to_hundredths(rule.as_map().at("score_units"));
        Value row;
        try {
            row = score_row(rule, hundredths, views.details(check, rule));
        } catch (const std::exception& error) {
            // The explicit status keeps the row from being judged by its details, and so it earns
            // 0.
            row = score_row(rule, hundredths, incomplete_details(check, rule, error.what()), "incomplete");
            ++incomplete;
        }
        // Incomplete rows count towards the maximum too, which keeps it equal to the record's
        // validated score_hundredths.
        max_total += hundredths;
        earned_total += row.as_map().at("earned_hundredths").as_int64();
        rows.append(std::move(row));
    }
    return totals(std::move(rows), max_total, earned_total, incomplete);
}

// Neither function captures anything, so the provider depends on no record or scorer and can be
// kept for any length of time.
ChapterScoringProvider word_chapter_scoring_provider() {
    return {[](const Value& record, const std::optional<fs::path>& asset_root) {
                return validate_word_chapter_scoring(record, asset_root);
            },
            [](const Value& record, const std::optional<fs::path>& asset_root) -> std::unique_ptr<ChapterRuleScorer> {
                return std::make_unique<WpsChapterWordScorer>(record, asset_root);
            }};
}

} // namespace zedo::subjects
