// Feeds parsed JSON to the checks of the scoring rules that content carries: presentation rules and the artifact
// rule, the word guard and OOXML rules, and the chapter scoring blocks. A map with "model" and "rule" is also
// evaluated as an OOXML rule against that model. Only value errors may come out.
#include <cstddef>
#include <cstdint>

#include "fuzz_json_input.h"
#include "subjects/office_chapters/scoring.h"
#include "subjects/office_chapters/word_scoring.h"
#include "wps_presentation_scoring/rules/artifacts.h"
#include "wps_presentation_scoring/rules/schema.h"
#include "wps_word_scoring/legacy_sync_guard.h"
#include "wps_word_scoring/ooxml_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zedo;
    const auto rule = fuzz::parse_json_input(data, size);
    if (!rule) {
        return 0;
    }
    fuzz::refusal_allowed([&] { (void)wps_presentation_scoring::validate_rule_schema(*rule); });
    fuzz::refusal_allowed([&] { wps_presentation_scoring::validate_candidate_artifact_rule(*rule); });
    fuzz::refusal_allowed([&] { (void)wps_word_scoring::validate_guard(*rule, true); });
    fuzz::refusal_allowed([&] { (void)wps_word_scoring::rule_operator(*rule); });
    fuzz::refusal_allowed([&] { (void)subjects::validate_chapter_scoring(*rule); });
    fuzz::refusal_allowed([&] { (void)subjects::validate_word_chapter_scoring(*rule); });
    if (rule->is_map()) {
        const base::Value* model = rule->get("model");
        const base::Value* inner = rule->get("rule");
        if (model != nullptr && inner != nullptr) {
            fuzz::refusal_allowed([&] { (void)wps_word_scoring::evaluate_rule(*model, *inner); });
        }
    }
    return 0;
}
