/*
 * Packs hand-written chart, drawing, style and pivot XML into fixture workbooks and checks the
 * model built from them, or the message with which the model is refused. The chart tests share one
 * fixture: the sheet's relationship leads to a drawing, and the drawing's relationships lead to a
 * chart, an image and a chart part that is never added. Related style parts are added through the
 * chart's own relationships. The fingerprint tests skip the workbook and call the hashing and
 * style functions directly on parsed XML.
 */
#include <gtest/gtest.h>

#include "base/hash.h"
#include "base/json.h"
#include "formats/xml_tree.h"
#include "wps_spreadsheet_scoring/model/chart_model.h"
#include "wps_spreadsheet_scoring/xlsx_fixture.h"

namespace zedo::wps_spreadsheet_scoring {
namespace {

using base::Value;
using testing::office_relationship;
using testing::XlsxFixture;

// Goes on the drawing's root element, so the fragments made by anchor() and those passed in by
// tests can use these prefixes without declaring them. Without r, the r:id and r:embed links would
// not parse.
const char* const DRAWING_NS = "xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
                               "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                               "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
                               "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// Several gaps here are what the assertions rely on. The title's rich text has one empty run, the
// line chart has no varyColors, the line has no dash and the category axis has no minor gridlines.
// Filling one in changes an expected value below.
const char* const CHART =
    "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><c:style val=\"26\"/><c:chart>"
    "<c:title><c:tx><c:rich><a:p><a:pPr><a:defRPr b=\"1\"/></a:pPr><a:r><a:t></a:t></a:r></a:p></c:rich></c:tx>"
    "<c:strRef><c:strCache><c:pt idx=\"0\"><c:v>销售额</c:v></c:pt></c:strCache></c:strRef></c:title>"
    "<c:plotArea><c:barChart><c:barDir val=\"col\"/><c:grouping val=\"clustered\"/><c:varyColors val=\"0\"/>"
    "<c:ser><c:idx val=\"0\"/><c:order val=\"0\"/><c:tx><c:strRef><c:f>Sheet1!$B$1</c:f></c:strRef></c:tx>"
    "<c:spPr><a:ln w=\"12700\"><a:solidFill><a:schemeClr val=\"accent1\"><a:lumMod val=\"75000\"/></a:schemeClr>"
    "</a:solidFill></a:ln></c:spPr><c:dLbls><c:showVal val=\"1\"/></c:dLbls>"
    "<c:cat><c:strRef><c:f>Sheet1!$A$2:$A$6</c:f></c:strRef></c:cat>"
    "<c:val><c:numRef><c:f>Sheet1!$B$2:$B$6</c:f></c:numRef></c:val></c:ser>"
    "<c:gapWidth val=\"150\"/><c:overlap val=\"-20\"/><c:axId val=\"1\"/><c:axId val=\"2\"/></c:barChart>"
    "<c:lineChart><c:ser><c:idx val=\"1\"/><c:marker><c:symbol val=\"circle\"/><c:size val=\"7\"/></c:marker>"
    "</c:ser><c:axId val=\"1\"/></c:lineChart>"
    "<c:catAx><c:axId val=\"1\"/><c:scaling><c:orientation val=\"minMax\"/></c:scaling><c:axPos val=\"b\"/>"
    "<c:majorGridlines/><c:txPr><a:p><a:pPr><a:defRPr><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>"
    "</a:defRPr></a:pPr></a:p></c:txPr><c:crossAx val=\"2\"/></c:catAx>"
    "<c:valAx><c:axId val=\"2\"/><c:scaling><c:max val=\"100\"/><c:min val=\"0\"/></c:scaling></c:valAx>"
    "<c:dTable><c:showKeys val=\"1\"/></c:dTable></c:plotArea><c:legend><c:legendPos val=\"r\"/></c:legend>"
    "</c:chart></c:chartSpace>";

// Each anchor gets the same position, so tests can expect column 1, row 2 to column 8, row 15 for
// the chart and the image alike. The negative colOff is there to show that the sign survives.
std::string anchor(const std::string& inner)
{
    return "<xdr:twoCellAnchor><xdr:from><xdr:col>1</xdr:col><xdr:colOff>-5</xdr:colOff><xdr:row>2</xdr:row>"
           "</xdr:from><xdr:to><xdr:col>8</xdr:col><xdr:row>15</xdr:row></xdr:to>" +
           inner + "<xdr:clientData/></xdr:twoCellAnchor>";
}

// The first argument is the content of the chart's relationship part, the second is more anchors
// for the drawing. Relationship rId3 points to a chart part that does not exist, which does no
// harm until an extra anchor refers to it.
XlsxFixture chart_fixture(const std::string& chart_rels = {}, const std::string& extra_anchor = {})
{
    XlsxFixture fixture;
    // This rId1 belongs to the sheet and leads to the drawing. The rId1 inside the drawing is
    // resolved against the drawing's own relationships and leads to the chart.
    fixture.sheet("S", "<sheetData/><drawing r:id=\"rId1\"/>",
                  office_relationship("rId1", "drawing", "../drawings/drawing1.xml"));
    const std::string drawing =
        std::string("<xdr:wsDr ") + DRAWING_NS + ">" +
        anchor("<xdr:graphicFrame><xdr:nvGraphicFramePr><xdr:cNvPr id=\"2\" name=\"图表 1\"/></xdr:nvGraphicFramePr>"
               "<a:graphic><a:graphicData><c:chart r:id=\"rId1\"/></a:graphicData></a:graphic></xdr:graphicFrame>") +
        anchor("<xdr:pic><xdr:blipFill><a:blip r:embed=\"rId2\"/></xdr:blipFill></xdr:pic>") + extra_anchor +
        "</xdr:wsDr>";
    fixture.parts.push_back({"xl/drawings/drawing1.xml", drawing, ""});
    fixture.parts.push_back({"xl/drawings/_rels/drawing1.xml.rels",
                             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                                 office_relationship("rId1", "chart", "../charts/chart1.xml") +
                                 office_relationship("rId2", "image", "../media/image1.png") +
                                 office_relationship("rId3", "chart", "../charts/none.xml") + "</Relationships>",
                             ""});
    fixture.parts.push_back({"xl/charts/chart1.xml", CHART, ""});
    // The tests look only at the image's part name and whether it exists, so the content need not
    // be a real picture.
    fixture.parts.push_back({"xl/media/image1.png", "PNG", ""});
    // With no chart relationships the part is left out altogether, giving a chart without any
    // related style.
    if (!chart_rels.empty()) {
        fixture.parts.push_back(
            {"xl/charts/_rels/chart1.xml.rels",
             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + chart_rels +
                 "</Relationships>",
             ""});
    }
    return fixture;
}

// Root name and attributes are parameters so that a test can spoil one and keep the other valid.
// The attributes are appended directly after a closing quote, so they must begin with a space.
std::string style_part(const std::string& root, const std::string& attributes = " id=\"201\"")
{
    return "<cs:" + root + " xmlns:cs=\"http://schemas.microsoft.com/office/drawing/2012/chartStyle\"" + attributes +
           "><cs:axisTitle><cs:lnRef idx=\"0\"/></cs:axisTitle></cs:" + root + ">";
}

// The last segment of this type shows up in the record in lower case, as relationship_kind
// "chartstyle".
const char* const STYLE_REL_TYPE = "http://schemas.microsoft.com/office/2011/relationships/chartStyle";

TEST(ChartModel, ChartsImagesAndAnchors)
{
    // The sheet is held by value because the model is a temporary that ends with this statement;
    // the references taken below point into this variable.
    const Value sheet =
        *testing::model_of(
             chart_fixture(
                 "",
                 anchor(
                     "<xdr:graphicFrame><a:graphic><a:graphicData><c:chart r:id=\"rId3\"/></a:graphicData></a:graphic>"
                     "</xdr:graphicFrame>")))
             .get("sheets")
             ->get("S");
    const Value& drawing = sheet.get("drawings")->items().front();
    // The chart, the picture and the extra anchor with the missing chart.
    EXPECT_EQ(drawing.get("anchors")->size(), 3u);
    const Value& chart = sheet.get("charts")->items().front();
    EXPECT_EQ(chart.get("anchor")->get("from")->get("col")->as_int64(), 1);
    EXPECT_EQ(chart.get("anchor")->get("from")->get("colOff")->as_int64(), -5);
    EXPECT_EQ(chart.get("anchor")->get("to")->get("row")->as_int64(), 15);
    EXPECT_EQ(chart.get("anchor")->get("name")->as_text(), "图表 1");
    EXPECT_EQ(chart.get("anchor")->get("kind")->as_text(), "twoCellAnchor");
    // The chart type is that of the first plot in the plot area, while plot_types lists the bar
    // and the line chart both.
    EXPECT_EQ(chart.get("chart_type")->as_text(), "barChart");
    EXPECT_EQ(chart.get("plot_types")->size(), 2u);
    EXPECT_EQ(chart.get("series")->size(), 2u);
    // The rich text run is empty, so the title comes from the cached string instead. The bold flag
    // below still comes from the rich text's default run properties.
    EXPECT_EQ(chart.get("title")->as_text(), "销售额");
    EXPECT_TRUE(chart.get("title_format")->get("bold")->as_bool());
    const Value& plot = chart.get("plot_types")->items().front();
    EXPECT_EQ(plot.get("grouping")->as_text(), "clustered");
    EXPECT_EQ(plot.get("bar_direction")->as_text(), "col");
    EXPECT_EQ(plot.get("overlap")->as_int64(), -20);
    EXPECT_EQ(plot.get("gap_width")->as_int64(), 150);
    EXPECT_FALSE(plot.get("vary_colors")->as_bool());
    // The line chart says nothing about varying colours and the model keeps that as null, apart
    // from the explicit 0 of the bar chart, which is false.
    EXPECT_TRUE(chart.get("plot_types")->items()[1].get("vary_colors")->is_null());
    // Axis ids are integers in the plot, but the axis record further down gives its crossing axis
    // as the text "2".
    EXPECT_EQ(base::json::dumps_canonical(*plot.get("axis_ids")), "[1,2]");
    const Value& series = chart.get("series")->items().front();
    EXPECT_EQ(series.get("name_formula")->as_text(), "Sheet1!$B$1");
    EXPECT_EQ(series.get("value_formula")->as_text(), "Sheet1!$B$2:$B$6");
    EXPECT_EQ(series.get("formulas")->get("category")->as_text(), "Sheet1!$A$2:$A$6");
    EXPECT_TRUE(series.get("data_labels")->get("show_value")->as_bool());
    // Unlike varyColors, a data label switch that is not written reads as false.
    EXPECT_FALSE(series.get("data_labels")->get("show_percent")->as_bool());
    const Value& line = *series.get("shape_properties")->get("line");
    EXPECT_EQ(line.get("width_emu")->as_int64(), 12700);
    // A point is 12700 EMU, so a width of 12700 gives exactly 1.0.
    EXPECT_EQ(line.get("width_points")->as_float(), 1.0);
    // The line has no dash element; solid is the default.
    EXPECT_EQ(line.get("dash")->as_text(), "solid");
    EXPECT_EQ(line.get("fill")->get("type")->as_text(), "schemeClr");
    // The colour modifier stays in its stored unit and is not scaled down to 0.75.
    EXPECT_EQ(line.get("fill")->get("lumMod")->as_float(), 75000.0);
    EXPECT_EQ(chart.get("series")->items()[1].get("marker")->get("size")->as_int64(), 7);
    // Series from all plots form one list, so each one carries the type of the plot it came from.
    EXPECT_EQ(chart.get("series")->items()[1].get("plot_type")->as_text(), "lineChart");
    const Value& axis = chart.get("axes")->items().front();
    EXPECT_EQ(axis.get("type")->as_text(), "catAx");
    EXPECT_EQ(axis.get("text_color")->get("value")->as_text(), "FF0000");
    EXPECT_EQ(axis.get("cross_axis_id")->as_text(), "2");
    // An empty majorGridlines element already means that gridlines are present; only a missing
    // element gives null.
    EXPECT_FALSE(axis.get("gridlines")->get("major")->is_null());
    EXPECT_TRUE(axis.get("minor_gridlines")->is_null());
    EXPECT_EQ(chart.get("axes")->items()[1].get("scaling")->get("maximum")->as_float(), 100.0);
    EXPECT_EQ(chart.get("legend")->get("position")->as_text(), "r");
    EXPECT_TRUE(chart.get("data_table")->get("show_keys")->as_bool());
    // With no related style part, the number in c:style itself serves as the index, and the
    // evidence says so.
    EXPECT_EQ(chart.get("style")->get("ui_index")->as_int64(), 26);
    EXPECT_EQ(chart.get("style")->get("ui_index_evidence")->get("kind")->as_text(), "builtin_chart_style");
    EXPECT_EQ(chart.get("producer")->get("family")->as_text(), "unknown");
    // A chart whose part does not exist keeps its place in the list and is marked missing. It has
    // no chart_type key at all, rather than a null one.
    const Value& missing = sheet.get("charts")->items()[1];
    EXPECT_TRUE(missing.get("missing")->as_bool());
    EXPECT_FALSE(missing.get("target_exists")->as_bool());
    EXPECT_FALSE(missing.get("chart_type"));
    const Value& image = sheet.get("images")->items().front();
    EXPECT_EQ(image.get("part_name")->as_text(), "xl/media/image1.png");
    EXPECT_TRUE(image.get("target_exists")->as_bool());
    EXPECT_EQ(image.get("anchor")->get("from")->get("row")->as_int64(), 2);
}

TEST(ChartModel, RelatedStyleParts)
{
    // The target is relative to the chart's folder, so it resolves to xl/charts/style1.xml, the
    // name used for the part below and in the messages.
    const std::string rel =
        "<Relationship Id=\"rId1\" Type=\"" + std::string(STYLE_REL_TYPE) + "\" Target=\"style1.xml\"/>";
    XlsxFixture unmatched = chart_fixture(rel);
    unmatched.parts.push_back({"xl/charts/style1.xml", style_part("chartStyle"), ""});
    const Value chart = testing::model_of(unmatched).get("sheets")->get("S")->get("charts")->items().front();
    const Value& related = *chart.get("chart_style");
    EXPECT_EQ(related.get("style_id")->as_int64(), 201);
    EXPECT_EQ(related.get("relationship_kind")->as_text(), "chartstyle");
    EXPECT_EQ(base::json::dumps_canonical(*related.get("child_names")), R"(["axisTitle"])");
    // Only the length of the hexadecimal SHA-256 is checked here; the fingerprint test below pins
    // the hashed text.
    EXPECT_EQ(related.get("structural_sha256")->as_text().size(), 64u);
    // Once a style part is related, c:style no longer supplies the index. This part's fingerprint
    // is not in the table, so the index is null, while the 26 from the chart stays available as
    // the value.
    EXPECT_TRUE(chart.get("style")->get("ui_index")->is_null());
    EXPECT_EQ(chart.get("style")->get("value")->as_int64(), 26);
    EXPECT_EQ(chart.get("style")->get("ui_index_evidence")->get("kind")->as_text(), "unmatched_related_style");
    EXPECT_TRUE(chart.get("color_style")->is_null());

    // Each entry breaks one thing: the first has a valid id under the wrong root, the second the
    // right root with an id that is not an integer.
    const std::pair<std::string, std::string> broken[] = {
        {style_part("colorStyle"), "invalid chart style root in xl/charts/style1.xml: expected "
                                   "{http://schemas.microsoft.com/office/drawing/2012/chartStyle}chartStyle, got "
                                   "{http://schemas.microsoft.com/office/drawing/2012/chartStyle}colorStyle"},
        {style_part("chartStyle", " id=\"x1\""), "invalid chart style id in xl/charts/style1.xml: 'x1'"},
    };
    for (const auto& [part, message] : broken) {
        XlsxFixture fixture = chart_fixture(rel);
        fixture.parts.push_back({"xl/charts/style1.xml", part, ""});
        // A bad style part refuses the whole model; the chart is not merely dropped or flagged.
        EXPECT_EQ(testing::model_refusal(fixture), message);
    }
    // The relationship is there but no part was added. This is stricter than for a chart part,
    // whose absence is only recorded in its entry.
    EXPECT_EQ(testing::model_refusal(chart_fixture(rel)), "chart style part is missing: xl/charts/style1.xml");
    // An external target is refused with its own message, which quotes the target as written.
    const std::string external = "<Relationship Id=\"rId1\" Type=\"" + std::string(STYLE_REL_TYPE) +
                                 "\" Target=\"https://x.test/s.xml\" TargetMode=\"External\"/>";
    EXPECT_EQ(testing::model_refusal(chart_fixture(external)),
              "external chart style relationship is not supported: https://x.test/s.xml");
}

TEST(ChartModel, FingerprintIgnoresPrefixesAndAttributeOrder)
{
    const auto sha = [](const std::string& xml) { return structural_sha256(formats::parse_xml(xml).root()); };
    // The two texts differ in prefix, attribute order and surrounding spaces only. " t " and "
    // tail " count as "t" and "tail", and the blank before the child counts as nothing.
    const std::string a = "<s:r xmlns:s=\"urn:s\" b=\"2\" a=\"1\"> <s:k> t </s:k> tail </s:r>";
    const std::string b = "<q:r xmlns:q=\"urn:s\" a=\"1\" b=\"2\"><q:k>t</q:k>tail</q:r>";
    EXPECT_EQ(sha(a), sha(b));
    // A single changed attribute value must give another hash, so the equality above is not won by
    // ignoring attributes.
    EXPECT_NE(sha(a), sha("<q:r xmlns:q=\"urn:s\" a=\"1\" b=\"3\"><q:k>t</q:k>tail</q:r>"));
    // The structural text of <r a="1"><k/></r> is "(r|a=1;||(k|||)|)".
    EXPECT_EQ(sha("<r a=\"1\"><k/></r>"), base::sha256_hex("(r|a=1;||(k|||)|)"));
}

TEST(ChartModel, StyleNumberFromTheFingerprintTable)
{
    // Builds the related style and producer records by hand, so a known fingerprint can be tried
    // without the style part that yields it. The chart's own c:style is 2, a number none of the
    // expectations use, so a result taken from it would show up.
    const auto record = [](const char* family, std::int64_t id, const char* sha) {
        base::Map style;
        style.set("relationship_kind", "chartstyle");
        style.set("root_name", "chartStyle");
        style.set("root_namespace", "http://schemas.microsoft.com/office/drawing/2012/chartStyle");
        style.set("style_id", id);
        style.set("structural_sha256", sha);
        base::Map producer;
        producer.set("family", family);
        producer.set("application", "WPS Office");
        const auto space = formats::parse_xml(
            "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:style val=\"2\"/>"
            "</c:chartSpace>");
        return chart_style_record(space.root(), Value(style), Value(producer));
    };
    const Value matched = record("wps", 223, "94492d999512d8e74d935d8cb4034e6dd10354b0bd119c66eb46a2db5e87b2a1");
    // The 7 can only come from the table, since the chart itself says 2.
    EXPECT_EQ(matched.get("ui_index")->as_int64(), 7);
    EXPECT_EQ(matched.get("ui_index_evidence")->get("kind")->as_text(), "related_style_fingerprint");
    EXPECT_EQ(matched.get("ui_index_evidence")->get("producer_application")->as_text(), "WPS Office");
    EXPECT_EQ(record("excel", 251, "9f2cee112ef44f0432e23495f1e04a70be09bb3ee6481fc7a5d64d13ceeb1a87")
                  .get("ui_index")
                  ->as_int64(),
              1);
    // The right fingerprint from the wrong producer matches nothing.
    const Value wrong = record("excel", 223, "94492d999512d8e74d935d8cb4034e6dd10354b0bd119c66eb46a2db5e87b2a1");
    // The producer family is part of the key. Without a match the index is null, not the chart's
    // 2, and the evidence leaves out the producer's application.
    EXPECT_TRUE(wrong.get("ui_index")->is_null());
    EXPECT_FALSE(wrong.get("ui_index_evidence")->get("producer_application"));
}

TEST(ChartModel, PivotTablesAndCaches)
{
    XlsxFixture fixture;
    // The pivot table hangs on the sheet's relationships, while its cache is reached from the
    // workbook. The cacheId 3 in both places is what ties them together.
    fixture.sheet("S", "<sheetData/>", office_relationship("rId1", "pivotTable", "../pivotTables/pivotTable1.xml"));
    fixture.parts.push_back(
        {"xl/pivotTables/pivotTable1.xml",
         std::string("<pivotTableDefinition ") + testing::MAIN_NAMESPACES +
             " name=\"P\" cacheId=\"3\"><location ref=\"A3:B7\"/><pivotFields><pivotField axis=\"axisRow\"/>"
             "</pivotFields><rowFields><field x=\"0\"/></rowFields><dataFields><dataField fld=\"1\"/>"
             "<dataField fld=\"2\" subtotal=\"average\"/></dataFields><pivotTableStyleInfo name=\"PivotStyleLight16\"/>"
             "</pivotTableDefinition>",
         ""});
    // This part is given an explicit content type; the other parts added in these tests leave that
    // field empty.
    fixture.parts.push_back(
        {"xl/pivotCache/pivotCacheDefinition1.xml",
         std::string("<pivotCacheDefinition ") + testing::MAIN_NAMESPACES +
             "><cacheSource type=\"worksheet\"><worksheetSource ref=\"A1:C9\" sheet=\"S\"/>"
             "</cacheSource><cacheFields><cacheField name=\"a\"/></cacheFields></pivotCacheDefinition>",
         "application/vnd.openxmlformats-officedocument.spreadsheetml.pivotCacheDefinition+xml"});
    // The pivotCache element in the workbook names rIdP, and this relationship leads from there to
    // the definition part. The id 3 stands on that element, not in the definition.
    fixture.workbook_relationships =
        office_relationship("rIdP", "pivotCacheDefinition", "pivotCache/pivotCacheDefinition1.xml");
    fixture.workbook_children = "<pivotCaches><pivotCache cacheId=\"3\" r:id=\"rIdP\"/></pivotCaches>";
    const Value model = testing::model_of(fixture);
    const Value& pivot = model.get("sheets")->get("S")->get("pivot_tables")->items().front();
    EXPECT_EQ(pivot.get("cache_id")->as_int64(), 3);
    // Field attributes stay text, so x is "0", whereas the cache id has been read as an integer.
    EXPECT_EQ(pivot.get("row_fields")->items().front().get("x")->as_text(), "0");
    // The first data field names no subtotal and gets the default sum; the second states its own.
    EXPECT_EQ(pivot.get("data_fields")->items()[0].get("aggregation")->as_text(), "sum");
    EXPECT_EQ(pivot.get("data_fields")->items()[1].get("aggregation")->as_text(), "average");
    EXPECT_EQ(pivot.get("location")->get("ref")->as_text(), "A3:B7");
    const Value& cache = model.get("pivot_caches")->items().front();
    EXPECT_EQ(cache.get("cache_id")->as_int64(), 3);
    EXPECT_EQ(cache.get("source")->get("sheet")->as_text(), "S");
    EXPECT_EQ(cache.get("fields")->items().front().get("name")->as_text(), "a");
}

} // namespace
} // namespace zedo::wps_spreadsheet_scoring
