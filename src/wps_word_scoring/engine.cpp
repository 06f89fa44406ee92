/*
 * Scores a document against a list of rules and returns a summary of the resulting rows. score()
 * passes each selected rule to score_rule(), which works out the document the rule applies to and
 * chooses an engine by the rule's "engine" text: a check on the document model, a composite of
 * such checks, a comparison with a baseline, automation or the reference evaluator. Models and
 * evaluators are kept in a Call that lives as long as one score() call, so rules on the same
 * document share them. A document that cannot be resolved or loaded gives an "incomplete" row, and
 * the remaining rules are still scored.
 */
#include "wps_word_scoring/engine.h"

#include <map>

#include "base/errors.h"
#include "base/paths.h"
#include "base/text.h"
#include "wps_spreadsheet_scoring/session/wps_spreadsheet_session.h"
#include "wps_word_scoring/legacy_sync_guard.h"
#include "wps_word_scoring/ooxml_rules.h"
#include "wps_word_scoring/package_reader.h"
#include "wps_word_scoring/reference14.h"
#include "wps_word_scoring/result.h"
#include "wps_word_scoring/value_numbers.h"

namespace zedo::wps_word_scoring {

namespace fs = std::filesystem;

// The caches of one scoring call: a document changed between two calls is read again.
struct HybridWpsWordScorer::Call {
    // Models, baselines and reference evaluators are keyed by resolved path, so a rule that
    // redirects to a document already loaded reuses its entry.
    std::map<fs::path, base::Value> models;
    std::map<fs::path, base::Value> baselines;
    std::map<fs::path, std::unique_ptr<Reference14Evaluator>> references;
    std::unique_ptr<WpsAutomationEvaluator> automation;
};

namespace {

// An absent key and a null value both read as empty text.
std::string text_of(const base::Value* value)
{
    return value == nullptr || value->is_null() ? std::string() : value_text(*value);
}

// Loads a model at its first use. The returned reference stays good while more documents are
// added, because std::map does not move its entries. If loading throws, nothing is cached and the
// next rule for that path tries again.
const base::Value& model_for(std::map<fs::path, base::Value>& cache, const fs::path& path)
{
    auto found = cache.find(path);
    if (found == cache.end()) {
        found = cache.emplace(path, DocxPackage(path).document_model()).first;
    }
    return found->second;
}

// Evaluates each assertion as a rule of its own, made from a copy of the parent with the
// assertion's keys laid over it. The whole is correct only if every assertion is, and a single
// incomplete one makes it incomplete, even if another is wrong.
base::Value composite_row(const base::Value& model, const base::Value& rule)
{
    const base::Value* assertions = rule.get("assertions");
    base::Value answers = base::Value::list();
    // A missing or empty list must count as incomplete, since "correct" starts as true and no
    // assertion would ever clear it.
    bool incomplete = assertions == nullptr || !assertions->is_sequence() || assertions->items().empty();
    bool correct = true;
    std::size_t number = 0;
    for (const base::Value& assertion : incomplete ? base::Value::Items() : assertions->items()) {
        base::Value child = rule;
        if (assertion.is_map()) {
            for (const auto& entry : assertion.as_map()) {
                child.as_map().set(entry.key, entry.value);
            }
        }
        // Set after the overlay, so an assertion cannot replace them: the second assertion of rule
        // "r7" is always "r7#2", and the points stay with the parent.
        child.as_map().set("id", text_of(rule.get("id")) + "#" + std::to_string(++number));
        child.as_map().set("score_units", 0);
        const base::Value row = evaluate_rule(model, child);
        const std::string& status = row.get("status")->as_text();
        // The loop runs on after a failure so that the answer list has one entry for each
        // assertion.
        incomplete = incomplete || status == "incomplete";
        correct = correct && status == "correct";
        answers.append(*row.get("candidate_answer"));
    }
    if (incomplete) {
        return make_word_row(rule, "incomplete", std::move(answers), false);
    }
    base::Map outcome;
    outcome.set("correct", correct);
    outcome.set("candidate_answer", std::move(answers));
    return decided_word_row(rule, base::Value(std::move(outcome)));
}

} // namespace

fs::path default_project_root()
{
    return wps_spreadsheet_scoring::default_asset_root();
}

fs::path rule_candidate_document(const fs::path& document_path, const base::Value& rule)
{
    const std::string redirect = base::strip(text_of(rule.get("candidate_document")));
    const fs::path given = base::_resolved(document_path);
    if (redirect.empty()) {
        return given;
    }
    // Backslashes are turned into slashes first so that the tests below see one form of path on
    // every platform.
    std::string slashed = redirect;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    const std::string normalised = base::normalise_relative(slashed);
    if (slashed.front() == '/' || base::win_has_drive(slashed) || base::utf8_path(slashed).is_absolute() ||
        normalised == ".." || normalised.rfind("../", 0) == 0) {
        throw base::ValueError("candidate document escaped its folder");
    }
    const fs::path folder = given.parent_path();
    // The tests above look at the text alone; this one compares resolved paths, which also covers
    // links inside the folder.
    const fs::path target = base::_resolved(folder / base::utf8_path(normalised));
    if (!base::_is_within(folder, target)) {
        throw base::ValueError("candidate document escaped its folder");
    }
    // With the error code this overload does not throw; a file that cannot be examined is reported
    // as missing.
    std::error_code error;
    if (!fs::is_regular_file(target, error)) {
        throw base::ValueError("candidate document is missing: " + base::path_utf8(target));
    }
    return target;
}

// Names the model parts that a baseline comparison looks at. The keys must be ones that
// document_model() sets, because baseline_row() dereferences the lookups without a test. A scope
// that is not text or not listed falls through to the last list, which leaves out "relationships";
// only "graphics" compares those.
std::vector<std::string> baseline_scope_keys(const base::Value& scope)
{
    const std::string name = scope.is_text() ? scope.as_text() : "document";
    if (name == "page") {
        return {"sections"};
    }
    if (name == "header_footer") {
        return {"headers", "footers", "fields"};
    }
    if (name == "tables") {
        return {"tables"};
    }
    if (name == "graphics") {
        return {"media", "relationships"};
    }
    if (name == "text") {
        return {"paragraphs", "runs", "styles"};
    }
    return {"sections", "paragraphs", "runs", "tables", "headers", "footers", "fields", "media", "styles"};
}

// An empty factory is replaced by one that makes a WpsAutomationEvaluator. The root is resolved
// here once, as baseline_path() compares it with resolved paths.
HybridWpsWordScorer::HybridWpsWordScorer(AutomationEvaluatorFactory automation_factory,
                                         std::optional<fs::path> project_root)
    : m_automation_factory(automation_factory ? std::move(automation_factory) : AutomationEvaluatorFactory([] {
          return std::make_unique<WpsAutomationEvaluator>();
      })),
      m_project_root(base::_resolved(project_root ? *project_root : default_project_root()))
{
}

fs::path HybridWpsWordScorer::baseline_path(const base::Value& rule) const
{
    std::string text = text_of(rule.get("baseline_document"));
    if (text.empty()) {
        throw base::ValueError("baseline document is not configured");
    }
    fs::path path = base::utf8_path(text);
    // An absolute path is taken as given but must still lie within the project root, as the test
    // below applies to both forms.
    if (!path.is_absolute()) {
        std::replace(text.begin(), text.end(), '/', static_cast<char>(fs::path::preferred_separator));
        path = m_project_root / base::utf8_path(text);
    }
    const fs::path resolved = base::_resolved(path);
    if (!base::_is_within(m_project_root, resolved)) {
        throw base::ValueError("baseline document escaped application root");
    }
    return resolved;
}

base::Value HybridWpsWordScorer::baseline_row(Call& call, const base::Value& model, const fs::path& document,
                                              const base::Value& rule) const
{
    base::Value outcome;
    try {
        const base::Value& baseline = model_for(call.baselines, baseline_path(rule));
        const base::Value* scope = rule.get("baseline_scope");
        bool equal = true;
        for (const std::string& key : baseline_scope_keys(scope == nullptr ? base::Value() : *scope)) {
            // After the first difference the remaining parts are no longer compared.
            equal = equal && base::loose_equal(*model.get(key), *baseline.get(key));
        }
        if (rule.get("legacy_sync_guard") == nullptr) {
            outcome = base::Value(equal ? "语义属性与满分答案一致" : "语义属性与满分答案不一致");
            base::Map map;
            map.set("correct", equal);
            map.set("candidate_answer", outcome);
            outcome = base::Value(std::move(map));
        } else {
            const base::Value guard = evaluate_guard(document, rule);
            base::Map answer;
            answer.set("baseline_matches", equal);
            answer.set("native_guard", *guard.get("candidate_answer"));
            base::Map map;
            // With a guard both the comparison and the guard must hold; the answer keeps the two
            // results apart so that a reader can see which one failed.
            map.set("correct", equal && base::truthy(*guard.get("correct")));
            map.set("candidate_answer", base::Value(std::move(answer)));
            outcome = base::Value(std::move(map));
        }
    } catch (const std::exception& error) {
        return make_word_row(rule, "incomplete", error.what(), false);
    }
    return decided_word_row(rule, outcome);
}

base::Value HybridWpsWordScorer::score_rule(Call& call, const fs::path& document_path, const base::Value& rule) const
{
    const std::string engine = text_of(rule.get("engine"));
    static const char* const known[] = {"ooxml", "composite", "baseline", "wps_automation", "reference14"};
    // An unknown engine ends here, before any document is resolved or opened.
    if (rule.get("engine") == nullptr || std::find(std::begin(known), std::end(known), engine) == std::end(known)) {
        const base::Value* value = rule.get("engine");
        return make_word_row(rule, "incomplete",
                             "unsupported scoring engine: " + (value == nullptr ? "None" : value_text(*value)),
                             false);
    }
    fs::path document;
    try {
        document = rule_candidate_document(document_path, rule);
    } catch (const std::exception& error) {
        return make_word_row(rule, "incomplete", error.what(), engine == "ooxml");
    }
    if (engine == "reference14" || engine == "wps_automation") {
        base::Value outcome;
        try {
            if (engine == "reference14") {
                // The lookup inserts an empty pointer, which stays behind if the constructor
                // throws; the handler below then removes it. An evaluator that was built but
                // failed on one rule is kept for the next.
                auto& evaluator = call.references[document];
                if (!evaluator) {
                    auto made = std::make_unique<Reference14Evaluator>(document);
                    evaluator = std::move(made);
                }
                outcome = evaluator->evaluate(rule);
            } else {
                // Created when the first automation rule needs it and shared by the rest of the
                // call. If the factory throws, the pointer stays empty and the next such rule
                // tries again.
                if (!call.automation) {
                    call.automation = m_automation_factory();
                }
                outcome = call.automation->evaluate(document, rule);
            }
        } catch (const std::exception& error) {
            if (engine == "reference14" && !call.references[document]) {
                call.references.erase(document);
            }
            return make_word_row(rule, "incomplete", error.what(), false);
        }
        return decided_word_row(rule, outcome);
    }
    // From here on the remaining engines, ooxml, composite and baseline, work on the same cached
    // model.
    const base::Value* model = nullptr;
    try {
        model = &model_for(call.models, document);
    } catch (const std::exception& error) {
        return make_word_row(rule, "incomplete", error.what(), engine == "ooxml");
    }
    if (engine == "ooxml") {
        return evaluate_rule(*model, rule);
    }
    if (engine == "composite") {
        return composite_row(*model, rule);
    }
    return baseline_row(call, *model, document, rule);
}

base::Value HybridWpsWordScorer::score(const fs::path& document_path, const base::Value& rules,
                                       const std::optional<std::string>& step_id) const
{
    Call call;
    base::Value rows = base::Value::list();
    for (const base::Value& rule : rules.items()) {
        // When a step is asked for, a rule whose step_id is absent or not text is left out, as is
        // one of another step. Without a step every rule is scored, in the order of the list.
        if (step_id) {
            const base::Value* rule_step = rule.get("step_id");
            if (rule_step == nullptr || !rule_step->is_text() || rule_step->as_text() != *step_id) {
                continue;
            }
        }
        rows.append(score_rule(call, document_path, rule));
    }
    return summarize_rows(rows);
}

} // namespace zedo::wps_word_scoring
