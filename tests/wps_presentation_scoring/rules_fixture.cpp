/*
 * Builds small presentation packages for rule tests and runs rules on them. A RuleDeck keeps the
 * package parts as editable text; write() turns their present state into a file, model() reads
 * such a file back, and evaluate() and expect_outcomes() judge rules on the model. Changes to the
 * parts therefore show only in models made afterwards. The two XML helpers paste their arguments
 * in unchanged, so callers pass valid, escaped markup.
 */
#include "wps_presentation_scoring/rules_fixture.h"

#include <gtest/gtest.h>

#include "base/json.h"
#include "wps_presentation_scoring/rules/rules.h"

namespace zedo::testing {

RuleDeck::RuleDeck(const std::string& shapes, const std::string& extra) : parts(minimal_presentation(shapes, extra)) {}

int RuleDeck::add_slide(const std::string& shapes, const std::string& extra, const std::string& attributes)
{
    // The minimal package already holds slide 1, so the first call makes slide 2.
    const int number = ++m_slides;
    const std::string name = "slide" + std::to_string(number) + ".xml";
    parts.parts["ppt/slides/" + name] = slide_xml(shapes, extra, attributes);
    parts.parts["ppt/slides/_rels/" + name + ".rels"] =
        relationships_xml({{"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml", false}});
    parts.overrides["ppt/slides/" + name] =
        "application/vnd.openxmlformats-officedocument.presentationml.slide+xml";
    std::string& presentation = parts.parts["ppt/presentation.xml"];
    const std::string id = "rIdSlide" + std::to_string(number);
    // The entry goes in before the closing tag, so slides keep the order of the calls.
    // PresentationML slide ids start at 256; slide 2 gets 257.
    presentation.insert(presentation.find("</p:sldIdLst>"),
                        "<p:sldId id=\"" + std::to_string(255 + number) + "\" r:id=\"" + id + "\"/>");
    std::string& rels = parts.parts["ppt/_rels/presentation.xml.rels"];
    // The Id must equal the r:id above, or the list entry would point at no slide part.
    rels.insert(rels.find("</Relationships>"), "<Relationship Id=\"" + id + "\" Type=\"" +
                                                   std::string(RELATIONSHIP_BASE) + "slide\" Target=\"slides/" +
                                                   name + "\"/>");
    return number;
}

std::filesystem::path RuleDeck::write()
{
    // A new name for each write, deck1.pptx and then deck2.pptx, leaves packages written earlier
    // unchanged.
    const auto path = m_dir.path() / ("deck" + std::to_string(++m_writes) + ".pptx");
    parts.write(path);
    return path;
}

wps_presentation_scoring::PresentationModel RuleDeck::model()
{
    return wps_presentation_scoring::PresentationModel::from_package(wps_presentation_scoring::PptxPackage(write()));
}

wps_presentation_scoring::RuleResult RuleDeck::evaluate(const std::string& rule_json)
{
    // Writes and reads the package again for each rule; expect_outcomes() builds one model for its
    // whole table instead.
    return wps_presentation_scoring::evaluate_rule(model(), base::json::parse(rule_json));
}

std::string paragraph_xml(const std::vector<std::pair<std::string, std::string>>& runs, const std::string& properties)
{
    std::string xml = "<a:p>" + properties;
    for (const auto& [text, run_properties] : runs) {
        xml += "<a:r>" + run_properties + "<a:t>" + text + "</a:t></a:r>";
    }
    return xml + "</a:p>";
}

std::string placeholder_xml(const std::string& name, const std::string& type, const std::string& index,
                            const std::string& paragraphs, int id, const std::string& properties)
{
    std::string placeholder = "<p:ph";
    if (!type.empty()) {
        placeholder += " type=\"" + type + "\"";
    }
    if (!index.empty()) {
        placeholder += " idx=\"" + index + "\"";
    }
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"" + name +
           "\"/><p:cNvSpPr/><p:nvPr>" + placeholder + "/></p:nvPr></p:nvSpPr><p:spPr>" + properties +
           "</p:spPr><p:txBody><a:bodyPr/>" + paragraphs + "</p:txBody></p:sp>";
}

void expect_outcomes(RuleDeck& deck, const std::vector<Outcome>& cases)
{
    const wps_presentation_scoring::PresentationModel model = deck.model();
    for (const auto& item : cases) {
        const wps_presentation_scoring::RuleResult result =
            wps_presentation_scoring::evaluate_rule(model, base::json::parse(item.rule));
        // EXPECT rather than ASSERT lets later rows run after a failed one, and the rule text in
        // the message tells which row it was.
        EXPECT_EQ(result.status, item.status) << item.rule << " -> " << base::json::dumps_canonical(result.actual);
        if (!item.diagnostic.empty()) {
            EXPECT_EQ(result.diagnostic, item.diagnostic) << item.rule;
        }
    }
}

} // namespace zedo::testing
