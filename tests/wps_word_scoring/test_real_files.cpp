/*
 * Runs a stored DOCX file through the package reader, the named-property evaluator and the scorer,
 * so that the three agree on one real document. The file is found through the source tree and is
 * only read. The model and the evaluator are checked separately before the scorer combines rules
 * for both engines into one total.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/json.h"
#include "support/source_tree.h"
#include "wps_word_scoring/engine.h"
#include "wps_word_scoring/package_reader.h"
#include "wps_word_scoring/reference14.h"

using namespace zedo::wps_word_scoring;
using zedo::base::Value;
namespace json = zedo::base::json;

namespace {

std::filesystem::path fixture()
{
    return zedo::testing::source_path("tests/wps_word_scoring/fixtures/lo_writer.docx");
}

} // namespace

// A document saved by LibreOffice Writer (see fixtures/make_fixtures.sh): its formatting sits on the paragraph
// marks, so the model's direct run properties are empty while the named properties fall back to the mark.
TEST(RealDocuments, WriterDocumentModelsAndScores)
{
    const DocxPackage package(fixture());
    const Value model = package.document_model();
    EXPECT_EQ(model.get("paragraphs")->items()[0].get("alignment")->as_text(), "center");
    EXPECT_TRUE(model.get("runs")->items()[0].get("font_size_pt")->is_null());
    EXPECT_EQ(model.get("tables")->items()[0].get("row_count")->as_int64(), 2);
    EXPECT_EQ(model.get("tables")->items()[0].get("rows")->items()[1].items()[1].get("text")->as_text(), "100");
    EXPECT_EQ(json::dumps_canonical(*model.get("fields")),
              R"([{"instruction":"PAGE","part_name":"word/footer1.xml"},)"
              R"({"instruction":"NUMPAGES","part_name":"word/footer1.xml"}])");
    EXPECT_EQ(model.get("headers")->items()[0].get("text")->as_text(), "中国四大名山");

    const Reference14Evaluator evaluator(fixture());
    // The looked-up entry is dereferenced directly, so the name has to be one that the evaluator
    // records.
    const auto value = [&](const char* name) { return json::dumps_canonical(*evaluator.values().find(name)); };
    // Title properties hold one entry per run, hence a list even for a single run.
    EXPECT_EQ(value("title.font_size_pt"), "[16.0]");
    EXPECT_EQ(value("title.bold"), "[true]");
    EXPECT_EQ(value("footer.page_format"), "true");
    EXPECT_EQ(value("header.title"), "true");
    // The expected margin is computed from the stored 1742 twips, about 3.07 cm, because the
    // comparison is on the written digits and a rounded literal would not match.
    EXPECT_EQ(value("page.margin_top_cm"), json::dumps_canonical(Value(1742 * 2.54 / 1440)));

    // Three rules of 5 units each, two on the model and one on a named property, must all hold to
    // reach 15.
    const Value result = HybridWpsWordScorer({}, fixture().parent_path())
                             .score(fixture(), json::parse(R"([
        {"engine":"ooxml","selector":"sections[0].page_width_cm","expected":21,"tolerance":0.01,"score_units":5},
        {"engine":"ooxml","selector":"fields[1].instruction","operator":"contains","expected":"NUMPAGES","score_units":5},
        {"engine":"reference14","reference_property":"title.alignment","expected":"center","score_units":5}])"));
    EXPECT_EQ(json::dumps_canonical(*result.get("earned_units")), "15");
}
