/*
 * Ties two known rule ids to checks written in code and refuses any rule that differs from its
 * fixed binding. The binding table supplies the expected identity, and the expected configuration
 * is rebuilt from it and compared with the one the rule carries. Only after that comparison is the
 * candidate document opened and handed to the column check or the header border check.
 */
#include "wps_word_scoring/legacy_sync_guard.h"

#include "base/errors.h"
#include "base/text.h"

namespace zedo::wps_word_scoring {

namespace {

const char* const UNBOUND = "legacy synchronization guard is not bound to its reviewed native group";

base::Value condition(const char* point, const char* answer, base::Value logic)
{
    base::Map map;
    map.set("knowledge_point", base::Value::list({point}));
    map.set("standard_answer", base::Value::list({answer}));
    map.set("logic", std::move(logic));
    return base::Value(std::move(map));
}

// A missing key is a mismatch, even if the expected value were null.
bool equal_key(const base::Value& rule, std::string_view key, const base::Value& expected)
{
    const base::Value* value = rule.get(key);
    return value != nullptr && base::loose_equal(*value, expected);
}

// The step-answer copy of the baseline document: assets/wps_word/Q004/step_answers/S03/wps.docx.
std::string practice_document(const std::string& rule_id, const GuardBinding& binding)
{
    // Keeps the last three characters of the question id: "WPSWORD-Q013" gives "Q013", and with
    // step S06 the path becomes "assets/wps_word/Q013/step_answers/S06/WPS.docx".
    const std::string question = base::concat("Q", std::string_view(binding.question_id).substr(binding.question_id.size() - 3));
    const std::string step = rule_id.rfind("Q004", 0) == 0 ? "S03" : "S06";
    const std::string file = binding.baseline_document.substr(binding.baseline_document.rfind('/') + 1);
    return "assets/wps_word/" + question + "/step_answers/" + step + "/" + file;
}

} // namespace

// Built once on first use and kept until the program ends, so references to its entries stay valid
// for callers.
const std::map<std::string, GuardBinding>& guard_bindings()
{
    static const std::map<std::string, GuardBinding> bindings = {
        {"Q004-S03-R04", {"WPSWORD-Q004", 24351, 11, 30, "assets/wps_word/Q004/full_answer/wps.docx", "text"}},
        {"Q013-S06-R01",
         {"WPSWORD-Q013", 31260, 23, 10, "assets/wps_word/Q013/full_answer/WPS.docx", "header_footer"}},
    };
    return bindings;
}

base::Value guard_configuration(const std::string& rule_id)
{
    // Raises std::out_of_range for an unbound id; validate_guard looks the id up before it calls
    // this.
    const GuardBinding& binding = guard_bindings().at(rule_id);
    base::Value conditions = base::Value::list();
    // Two-way choice by id prefix, as in practice_document and evaluate_guard. A further binding
    // needs its own branch in all three, or it would be treated as the Q013 rule.
    if (rule_id.rfind("Q004", 0) == 0) {
        conditions.append(condition("分栏数", "等于：2", base::Value::list({"并且"})));
        conditions.append(condition("栏宽", "介于：6.6-6.7", base::Value::list()));
        conditions.append(condition("分隔线", "等于：1", base::Value::list()));
    } else {
        conditions.append(condition("页眉底边框", "包含：wdLineStyleSingle", base::Value::list({"单一"})));
    }
    base::Map map;
    map.set("schema_version", 1);
    map.set("question_id", binding.question_id);
    map.set("source_internal_id", binding.source_internal_id);
    map.set("source_ordinal", binding.source_ordinal);
    map.set("evidence_file", "legacy_guard_evidence.json");
    map.set("native_conditions", std::move(conditions));
    return base::Value(std::move(map));
}

const GuardBinding& validate_guard(const base::Value& rule, bool allow_practice)
{
    const base::Value* id = rule.get("id");
    // An id that is absent or not text ends up like an unknown one.
    const auto found = id != nullptr && id->is_text() ? guard_bindings().find(id->as_text()) : guard_bindings().end();
    if (found == guard_bindings().end()) {
        throw base::ValueError(UNBOUND);
    }
    const auto& [rule_id, binding] = *found;
    const base::Value* document = rule.get("baseline_document");
    const bool document_allowed =
        document != nullptr && document->is_text() &&
        (document->as_text() == binding.baseline_document ||
         (allow_practice && document->as_text() == practice_document(rule_id, binding)));
    const base::Value* guard = rule.get("legacy_sync_guard");
    // The null test on guard must stay ahead of its dereference. Every mismatch raises the same
    // message, so the error does not tell which field differs.
    if (!equal_key(rule, "engine", "baseline") || !equal_key(rule, "source_ordinal", binding.source_ordinal) ||
        !equal_key(rule, "score_units", binding.score_units) ||
        !equal_key(rule, "baseline_scope", binding.baseline_scope) || !document_allowed || guard == nullptr ||
        !base::loose_equal(*guard, guard_configuration(rule_id))) {
        throw base::ValueError(UNBOUND);
    }
    return binding;
}

base::Value evaluate_guard(const std::filesystem::path& document_path, const base::Value& rule)
{
    // Runs before the package is opened, so an unbound rule raises without the document being
    // read. It also guarantees that the id below is text and one of the two bound ones.
    validate_guard(rule, true);
    const DocxPackage package(document_path);
    return rule.get("id")->as_text() == "Q004-S03-R04" ? third_paragraph_columns(package)
                                                        : header_bottom_borders(package);
}

} // namespace zedo::wps_word_scoring
