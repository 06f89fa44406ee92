#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "base/value.h"
#include "wps_word_scoring/package_reader.h"

namespace zedo::wps_word_scoring {

/// The fixed identity of one baseline rule that carries a native check.
struct GuardBinding {
    std::string question_id;
    std::int64_t source_internal_id;
    std::int64_t source_ordinal;
    std::int64_t score_units;
    std::string baseline_document;
    std::string baseline_scope;
};

/// Rule id → binding: "Q004-S03-R04" (third-paragraph columns) and "Q013-S06-R01" (header bottom border).
const std::map<std::string, GuardBinding>& guard_bindings();

/// The exact `legacy_sync_guard` map that a bound rule must carry.
base::Value guard_configuration(const std::string& rule_id);

/// The rule's binding; raises ValueError "legacy synchronization guard is not bound to its reviewed native
/// group" unless id, engine, ordinal, units, scope, baseline document and guard configuration all match.
/// `allow_practice` also accepts the same file in the rule's step-answer folder.
const GuardBinding& validate_guard(const base::Value& rule, bool allow_practice = false);

/// The {correct, candidate_answer} outcome that every guard check returns.
base::Value guard_answer(bool correct, base::Value candidate);
/// {correct, candidate_answer} of the rule's native check on the candidate document.
base::Value evaluate_guard(const std::filesystem::path& document_path, const base::Value& rule);

/// On/off of the guarded properties: `fallback` when absent; "1", "true", "on" and "0", "false", "off";
/// anything else raises ValueError "invalid guarded on/off property".
bool guarded_on_off(const std::optional<std::string>& value, bool fallback);

/// The column layout of the section of the paragraph that begins "除了最基本的阅读功能".
base::Value third_paragraph_columns(const DocxPackage& package);
/// The effective bottom borders of the paragraphs of every header part the sections need.
base::Value header_bottom_borders(const DocxPackage& package);

} // namespace zedo::wps_word_scoring
