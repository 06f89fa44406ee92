/*
 * Reads the charts and SmartArt diagrams that a graphic element points to. Both readers go from a
 * relationship id to a separate package part and build a model node from its XML. read_chart gives
 * null when the chart part cannot be reached, while read_smartart returns a node in every case and
 * leaves null values for the diagram parts it cannot find. The helpers collect series points,
 * diagram texts and definition ids.
 */
#include "base/hash.h"
#include "base/utf8.h"
#include "wps_presentation_scoring/model/builder.h"
#include "wps_presentation_scoring/model/text_parsers.h"
#include "wps_presentation_scoring/model/xml_access.h"

namespace zedo::wps_presentation_scoring {

using xml::Ns;

namespace {

// Falls back when the primary element is missing or has no children, so an empty cat does not hide
// a filled xVal. The result is null when the fallback is missing too.
const XmlElement* series_points(const XmlElement& series, const char* primary, const char* fallback)
{
    const XmlElement* element = xml::child(&series, Ns::c, primary);
    if (element == nullptr || element->children().empty()) {
        element = xml::child(&series, Ns::c, fallback);
    }
    return element;
}

// Most chart kinds keep their points in cat and val, while scatter charts use xVal and yVal; the
// paired lookups cover both layouts with one model.
NodePtr read_series(const XmlElement& series)
{
    NodePtr model = make_node("ChartSeriesModel");
    model->set("name", xml::element_text(xml::child(&series, Ns::c, "tx")));
    model->set("order", xml::whole(xml::child(&series, Ns::c, "order"), "val"));
    model->set("categories", read_chart_points(series_points(series, "cat", "xVal")));
    model->set("values", read_chart_points(series_points(series, "val", "yVal")));
    return model;
}

// Node texts of a diagram data part: pieces repeated back to back are kept once, and a text made of the same
// half twice is cut to one half.
base::Value diagram_texts(const XmlElement& root)
{
    base::Value texts = base::Value::list();
    root.walk([&](const XmlElement& element) {
        const auto type = element.attribute("type").value_or("");
        // Skips the document root, transition and presentation points, which are not content
        // nodes. A point without a type is an ordinary node and passes, since its type reads as an
        // empty string.
        if (element.local_name() != "pt" || type == "doc" || type == "parTrans" || type == "sibTrans" ||
            type == "pres") {
            return;
        }
        std::string text;
        std::string previous;
        bool first = true;
        element.walk([&](const XmlElement& piece) {
            if (piece.local_name() != "t" || piece.text().empty()) {
                return;
            }
            // Only direct repeats are dropped: "Plan", "Plan", "Do" gives "PlanDo", while "A",
            // "B", "A" stays "ABA".
            if (first || piece.text() != previous) {
                text += piece.text();
            }
            // Updated even when the piece was dropped, so a run of three equal pieces still leaves
            // one.
            previous = std::string(piece.text());
            first = false;
        });
        // Halves are measured in code points, not bytes. The pieces "Pl", "an", "Pl", "an" pass
        // the check above and form "PlanPlan", 8 points with equal halves of 4, which becomes
        // "Plan". The cut is made once, so "aaaa" becomes "aa".
        const std::u32string points = base::utf8_to_u32(text);
        if (points.size() % 2 == 0 && points.substr(0, points.size() / 2) == points.substr(points.size() / 2)) {
            text = base::u32_to_utf8(points.substr(0, points.size() / 2));
        }
        // An empty text also passes the halving test unchanged; points without text are dropped
        // here.
        if (!text.empty()) {
            texts.append(base::Value(text));
        }
    });
    return texts;
}

void read_definition(ModelNode& model, const std::optional<formats::XmlDocument>& document, const char* root_name,
                     const std::string& prefix)
{
    // Both fields are set even without a document, as a null id and an empty list, so a diagram
    // part that cannot be read still has them.
    base::Value categories = base::Value::list();
    base::Value unique_id;
    if (document) {
        const XmlElement* definition = xml::find_first(
            &document->root(), [&](const XmlElement& element) { return element.local_name() == root_name; }, true);
        unique_id = xml::text_attr(definition, "uniqueId");
        // Categories are gathered from the whole document, not only from below the definition
        // element; those without a type are ignored.
        document->root().walk([&](const XmlElement& element) {
            if (element.local_name() == "cat" && element.attribute("type")) {
                categories.append(base::Value(*element.attribute("type")));
            }
        });
    }
    model.set(prefix + "_unique_id", unique_id);
    model.set(prefix + "_categories", categories);
}

} // namespace

NodePtr ModelBuilder::read_chart(const XmlElement& chart, const PartContext& context)
{
    const PptxRelationship* relationship = lookup(context.rels, xml::relationship_id(&chart, "id"), {"chart"});
    // An external chart has no part in the package to open, and this test also guards the use of
    // resolved_target below.
    if (relationship == nullptr || relationship->is_external) {
        return nullptr;
    }
    const auto document = m_package.read_xml(*relationship->resolved_target);
    if (!document) {
        return nullptr;
    }
    NodePtr model = make_node("ChartModel");
    const XmlElement* root = xml::descendant(&document->root(), Ns::c, "chart");
    const XmlElement* plot_area = xml::child(root, Ns::c, "plotArea");
    // Takes the first direct child of the plot area whose name ends in "Chart". For "barChart", 8
    // characters, the last five match. The length test comes first because a shorter name would
    // make the subtraction wrap around. In a combined chart only the first plot supplies the type
    // and series.
    const XmlElement* plot = xml::find_first(plot_area, [&](const XmlElement& element) {
        const auto local = element.local_name();
        return element.parent() == plot_area && element.namespace_uri() == NS_CHART && local.size() >= 5 &&
               local.substr(local.size() - 5) == "Chart";
    });
    model->set("chart_type", plot != nullptr ? base::Value(plot->local_name()) : base::Value());
    model->set("title", xml::element_text(xml::child(root, Ns::c, "title")));
    model->set("legend_position", xml::text_attr(xml::child(xml::child(root, Ns::c, "legend"), Ns::c, "legendPos"), "val"));
    std::vector<Field> series;
    for (const auto* item : xml::children(plot, Ns::c, "ser")) {
        series.emplace_back(read_series(*item));
    }
    model->set("series", Field::list(std::move(series)));
    return model;
}

NodePtr ModelBuilder::read_smartart(const XmlElement& ids, const PartContext& context)
{
    NodePtr model = make_node("SmartArtModel");
    // Each row holds the id attribute, the relationship kind, the prefix of the model fields and
    // the root element of the definition. The null in the first row marks the data part, which is
    // read for texts and connections instead.
    const std::tuple<const char*, const char*, const char*, const char*> parts[] = {
        {"dm", "diagramData", "data", nullptr},
        {"lo", "diagramLayout", "layout", "layoutDef"},
        {"qs", "diagramQuickStyle", "style", "styleDef"},
        {"cs", "diagramColors", "colors", "colorsDef"}};
    for (const auto& [attribute, kind, prefix, definition] : parts) {
        std::optional<std::string> id;
        for (const auto& item : ids.attributes()) {
            const std::string_view name = item.name;
            // Attribute names may carry a namespace in braces, so the part up to the closing brace
            // is cut off before comparing: "{ns}dm" and "dm" both match "dm".
            if (name.substr(name.find('}') == std::string_view::npos ? 0 : name.find('}') + 1) == attribute) {
                id = std::string(item.value);
            }
        }
        const PptxRelationship* relationship = lookup(context.rels, id, {kind});
        std::optional<std::string> part;
        if (relationship != nullptr && !relationship->is_external) {
            part = relationship->resolved_target;
        }
        model->set(std::string(prefix) + "_part", part ? base::Value(*part) : base::Value());
        // The hash is taken over the raw bytes, so it is set even when the part does not parse as
        // XML.
        const auto bytes = part ? m_package.read_part(*part) : std::nullopt;
        model->set(std::string(prefix) + "_sha256", bytes ? base::Value(base::sha256_hex(*bytes)) : base::Value());
        const auto document = bytes ? m_package.read_xml(*part) : std::nullopt;
        if (definition != nullptr) {
            read_definition(*model, document, definition, prefix);
        } else if (document) {
            model->set("data_texts", diagram_texts(document->root()));
            std::int64_t connections = 0;
            document->root().walk([&](const XmlElement& element) {
                // Counts only connections without a type attribute, the plain links between nodes.
                // Of three cxn elements, two of them typed, one is counted.
                connections += element.local_name() == "cxn" && !element.attribute("type") ? 1 : 0;
            });
            model->set("data_connection_count", base::Value(connections));
        }
    }
    return model;
}

} // namespace zedo::wps_presentation_scoring
