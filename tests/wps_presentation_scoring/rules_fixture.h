#pragma once

// A presentation package under construction for rule tests: the minimal package plus more slides, written to a
// temporary folder and read back through the real reader and model builder.
//
//     RuleDeck deck(shape_xml("Title 1", "<a:p><a:r><a:t>Hi</a:t></a:r></a:p>"));
//     deck.add_slide(shape_xml("Body", ""));
//     auto outcome = deck.evaluate(R"({"rule_id":"R","type":"slide_count","expected":2})");

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "wps_presentation_scoring/model/presentation_model.h"
#include "wps_presentation_scoring/pptx_fixture.h"
#include "wps_presentation_scoring/rules/result.h"
#include "wps_presentation_scoring/rules/rules.h"

namespace zedo::testing {

class RuleDeck {
public:
    explicit RuleDeck(const std::string& shapes = "", const std::string& extra = "");

    /// Adds a slide on the first layout; returns its 1-based number.
    int add_slide(const std::string& shapes, const std::string& extra = "", const std::string& attributes = "");
    /// Writes the package (once per change) and returns its path.
    std::filesystem::path write();
    /// The model of the package as written now.
    wps_presentation_scoring::PresentationModel model();
    /// Evaluates one rule given as JSON text against the model.
    wps_presentation_scoring::RuleResult evaluate(const std::string& rule_json);

    PptxParts parts;

private:
    TempDir m_dir;
    int m_slides = 1;
    int m_writes = 0;
};

/// One row of a rule table: the rule as JSON text, the status it must reach and, when not empty, its diagnostic.
struct Outcome {
    std::string rule;
    std::string status;
    std::string diagnostic;
};

/// Evaluates every rule of `cases` against the deck's model and checks its status (and diagnostic).
void expect_outcomes(RuleDeck& deck, const std::vector<Outcome>& cases);

/// A paragraph of runs, each a text with optional run properties.
std::string paragraph_xml(const std::vector<std::pair<std::string, std::string>>& runs, const std::string& properties = "");
/// A placeholder shape: `sp` with `<p:ph type=... idx=...>` (empty type or index left out).
std::string placeholder_xml(const std::string& name, const std::string& type, const std::string& index,
                            const std::string& paragraphs, int id, const std::string& properties = "");

} // namespace zedo::testing
