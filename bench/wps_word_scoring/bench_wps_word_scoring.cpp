/*
 * Times Word scoring on a generated document at two depths: the full scorer with a fixed rule set,
 * and opening the package and building its document model alone. long_document assembles the body
 * XML and adds the footer part, and each benchmark writes the result to a temporary docx before
 * its loop starts. The number of paragraphs is the benchmark argument, while the rules stay the
 * same, so growth in time comes from the document.
 */
#include "base/json.h"
#include "support/temp_dir.h"
#include "wps_word_scoring/docx_fixture.h"
#include "wps_word_scoring/engine.h"
#include "wps_word_scoring/reference14.h"

#include <benchmark/benchmark.h>

namespace {

using zedo::base::Value;

// A document far longer than an exam answer: paragraphs of five formatted runs, a header, a footer with
// fields and a table of six columns.
zedo::testing::DocxParts long_document(int paragraphs)
{
    std::string body;
    for (int index = 0; index < paragraphs; ++index) {
        body += "<w:p><w:pPr><w:jc w:val=\"both\"/><w:spacing w:before=\"156\" w:line=\"360\"/></w:pPr>";
        for (int run = 0; run < 5; ++run) {
            body += "<w:r><w:rPr><w:rFonts w:eastAsia=\"宋体\"/><w:b/><w:sz w:val=\"24\"/></w:rPr><w:t>第" +
                    std::to_string(index) + "段文字</w:t></w:r>";
        }
        body += "</w:p>";
    }
    // The table follows the paragraphs, so the paragraph numbers used in question_rules point at
    // the generated text whether or not table paragraphs are counted.
    body += "<w:tbl>";
    for (int row = 0; row < 50; ++row) {
        body += "<w:tr>";
        for (int column = 0; column < 6; ++column) {
            body += "<w:tc><w:tcPr><w:tcW w:w=\"1440\"/></w:tcPr><w:p><w:r><w:t>x</w:t></w:r></w:p></w:tc>";
        }
        body += "</w:tr>";
    }
    body += "</w:tbl><w:sectPr><w:footerReference w:type=\"default\" r:id=\"rId1\"/><w:pgSz w:w=\"11906\" "
            "w:h=\"16838\"/><w:pgMar w:top=\"1440\"/></w:sectPr>";
    auto parts = zedo::testing::docx_with_body(body);
    // The id rId1 must equal the one in the body's footerReference, and the target must name the
    // part added below; together they link the footer to the section.
    parts.parts["word/_rels/document.xml.rels"] =
        zedo::testing::docx_relationships({{{"rId1", "footer", "footer1.xml", ""}}});
    parts.parts["word/footer1.xml"] = zedo::testing::docx_part(
        "w:ftr", "<w:p><w:r><w:t>第</w:t></w:r><w:fldSimple w:instr=\"PAGE\"/><w:r><w:t>页</w:t></w:r></w:p>");
    return parts;
}

// Thirty font-size rules plus one footer rule. The rules select paragraphs 0, 7, 14 and so on up
// to 203, which exist even in the shortest document of 300 paragraphs. They expect 12 because w:sz
// counts half-points and every run has 24.
Value question_rules()
{
    Value rules = Value::list();
    for (int index = 0; index < 30; ++index) {
        rules.append(zedo::base::json::parse(R"({"engine":"ooxml","selector":"paragraphs[)" + std::to_string(index * 7) +
                                             R"(].runs[0].font_size_pt","expected":12,"score_units":5})"));
    }
    rules.append(zedo::base::json::parse(R"({"engine":"reference14","reference_property":"footer.page_format",
                                             "expected":true,"score_units":100})"));
    return rules;
}

void BM_ScoreLongDocument(benchmark::State& state)
{
    zedo::testing::TempDir dir;
    const auto path = dir / "wps.docx";
    long_document(static_cast<int>(state.range(0))).write(path);
    const Value rules = question_rules();
    // Built once outside the loop, so its construction is not timed; each pass scores the same
    // file with the same rules.
    const zedo::wps_word_scoring::HybridWpsWordScorer scorer({}, dir.path());
    for (auto _ : state) {
        benchmark::DoNotOptimize(scorer.score(path, rules));
    }
}
BENCHMARK(BM_ScoreLongDocument)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

void BM_DocumentModel(benchmark::State& state)
{
    zedo::testing::TempDir dir;
    const auto path = dir / "wps.docx";
    long_document(static_cast<int>(state.range(0))).write(path);
    for (auto _ : state) {
        // The package is constructed inside the loop, so each pass includes opening the file and
        // does not reuse a model from an earlier pass.
        benchmark::DoNotOptimize(zedo::wps_word_scoring::DocxPackage(path).document_model());
    }
}
BENCHMARK(BM_DocumentModel)->Arg(3000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
