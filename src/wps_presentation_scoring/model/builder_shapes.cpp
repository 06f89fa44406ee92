/*
 * Turns the shape tree of one part into a flat list of ShapeModel nodes and also reads the part's
 * background. read_shape_tree bundles part name, theme and relationships into a PartContext,
 * walk_shapes carries it down through nested groups, and read_shape fills one node by handing it
 * to the text, graphic, picture, playback, link and style readers in turn. Relationship ids have a
 * meaning only inside their own part, so the context must come from the same part as the XML being
 * read. Internal link targets are kept here as part names, and resolve_hyperlink_targets turns
 * them into slide numbers afterwards.
 */
#include "wps_presentation_scoring/model/builder.h"
#include "wps_presentation_scoring/model/text_parsers.h"
#include "wps_presentation_scoring/model/xml_access.h"

namespace zedo::wps_presentation_scoring {

using xml::Ns;

namespace {

// Both namespace and name must match. The test also drops the tree's own nvGrpSpPr and grpSpPr,
// which sit beside the shapes as children of spTree and grpSp and would otherwise be read as
// shapes.
bool is_shape_element(const XmlElement& element)
{
    for (const char* kind : {"sp", "pic", "graphicFrame", "grpSp", "cxnSp"}) {
        if (xml::is(element, Ns::p, kind)) {
            return true;
        }
    }
    return false;
}

const XmlElement* shape_properties(const XmlElement& element)
{
    const XmlElement* properties = xml::child(&element, Ns::p, "spPr");
    // A group keeps its properties in grpSpPr, so that element is tried when spPr is missing or
    // has no children. Without a grpSpPr the result is still whatever was found first, either an
    // empty spPr or null.
    if (properties == nullptr || properties->children().empty()) {
        if (const XmlElement* group = xml::child(&element, Ns::p, "grpSpPr")) {
            return group;
        }
    }
    return properties;
}

void set_geometry(ModelNode& shape, const Geometry& geometry)
{
    shape.set("x", geometry.x);
    shape.set("y", geometry.y);
    shape.set("cx", geometry.cx);
    shape.set("cy", geometry.cy);
    shape.set("rotation", geometry.rotation);
    shape.set("flip_horizontal", geometry.flip_horizontal);
    shape.set("flip_vertical", geometry.flip_vertical);
}

} // namespace

std::vector<NodePtr> ModelBuilder::read_shape_tree(const std::string& part, const XmlElement* common_data,
                                                   const ModelNode* theme, const PptxRelationships& rels)
{
    std::vector<NodePtr> shapes;
    if (const XmlElement* tree = xml::child(common_data, Ns::p, "spTree")) {
        const PartContext context{part, theme, rels};
        walk_shapes(*tree, context, base::Value(), shapes);
    }
    return shapes;
}

// Visits elements in document order, parent before children, and appends to one shared list, so
// nesting survives only through group_name. The group argument is the name of the nearest
// enclosing group, and a null value at the top level.
void ModelBuilder::walk_shapes(const XmlElement& tree, const PartContext& context, const base::Value& group,
                               std::vector<NodePtr>& shapes)
{
    for (const auto* element : tree.children()) {
        if (!is_shape_element(*element)) {
            continue; // markup-compatibility wrappers and content parts are skipped whole
        }
        NodePtr shape = read_shape(*element, context);
        // The number is taken before the push and so starts at 1 and runs on through groups. With
        // a plain shape, a group of two and another shape, the group gets 2, its members 3 and 4,
        // and the last shape 5.
        shape->set("z_order", base::Value(static_cast<std::int64_t>(shapes.size() + 1)));
        shape->set("group_name", group);
        shapes.push_back(shape);
        if (xml::is(*element, Ns::p, "grpSp")) {
            // The recursion has to follow the push, because the members' z_order is counted from
            // the size of the list with the group already in it.
            walk_shapes(*element, context, shape->value("name"), shapes);
        }
    }
}

// Fills one node from one element. The steps are not independent: shape_type gets a general value
// first, which read_graphic_data may replace, and the properties element found once is shared by
// geometry, fill, outline and effects.
NodePtr ModelBuilder::read_shape(const XmlElement& element, const PartContext& context)
{
    NodePtr shape = make_node("ShapeModel");
    shape->set("kind", std::string(element.local_name()));
    const XmlElement* names = xml::descendant(&element, Ns::p, "cNvPr");
    shape->set("name", xml::text_attr(names, "name"));
    shape->set("source_id", xml::text_attr(names, "id"));
    const XmlElement* placeholder = xml::child(xml::descendant(&element, Ns::p, "nvPr"), Ns::p, "ph");
    shape->set("placeholder_type", xml::text_attr(placeholder, "type"));
    // A placeholder element without a type or an index is the placeholder of index 0 (a program writes the
    // body of its "title, content" slides so); it stays told apart from a shape that is no placeholder.
    const base::Value index = xml::whole(placeholder, "idx");
    const bool bare = placeholder != nullptr && index.is_null() && !placeholder->attribute("type").has_value();
    // A placeholder with a type but no idx keeps a null index, as does a shape without any ph
    // element; the two are told apart by placeholder_type.
    shape->set("placeholder_index", bare ? base::Value(0) : index);
    const XmlElement* properties = shape_properties(element);
    const XmlElement* transform = xml::child(properties, Ns::a, "xfrm");
    // Most shapes hold a:xfrm inside their properties, while a graphicFrame has p:xfrm directly
    // below itself. Without the second lookup, tables and charts would lose their position and
    // size.
    set_geometry(*shape, read_geometry(transform != nullptr ? transform : xml::child(&element, Ns::p, "xfrm")));
    const base::Value preset = xml::text_attr(xml::child(properties, Ns::a, "prstGeom"), "prst");
    // A preset such as "roundRect" wins. Otherwise the element name stands in, so a picture frame
    // without prstGeom becomes "pic".
    shape->set("shape_type", preset.is_null() ? base::Value(element.local_name()) : preset);
    read_shape_text(*shape, element, context.theme);
    const XmlElement* locks = xml::descendant(&element, Ns::a, "picLocks");
    if (locks == nullptr) {
        locks = xml::descendant(&element, Ns::a, "graphicFrameLocks");
    }
    shape->set("lock_aspect_ratio", xml::optional_bool(locks, "noChangeAspect"));
    // Must stay after shape_type is set above, since it overwrites that field with "table",
    // "chart" or "smartart".
    read_graphic_data(*shape, element, context);
    read_picture(*shape, element, context);
    shape->set("playback", read_playback(element, context));
    shape->set("hyperlinks", read_hyperlinks(element, context));
    shape->set("wordart", xml::text_attr(xml::descendant(&element, Ns::a, "prstTxWarp"), "prst"));
    // The resolver keeps a reference to context, so it is used within this call and not stored in
    // the node.
    const MediaResolver resolver = image_resolver(context);
    shape->set("fill", read_fill(properties, context.theme, &resolver));
    shape->set("outline", read_outline(properties, context.theme));
    shape->set("effects", read_effects(properties, context.theme));
    return shape;
}

// Reads body settings, then the paragraphs, and joins their text into one string. Alignments from
// the shape's own list style are copied into paragraphs that state none, so later readers find
// them on the paragraph itself.
void ModelBuilder::read_shape_text(ModelNode& shape, const XmlElement& element, const ModelNode* theme)
{
    const XmlElement* body = xml::child(&element, Ns::p, "txBody");
    const XmlElement* body_properties = xml::child(body, Ns::a, "bodyPr");
    // Without a bodyPr neither field is written, so the node keeps what make_node gave it. With
    // one, a missing vert counts as horizontal and a missing normAutofit as full size, while a
    // fontScale of 90000 gives 0.9.
    if (body_properties != nullptr) {
        const base::Value vertical = xml::text_attr(body_properties, "vert");
        shape.set("text_direction", vertical.is_null() ? base::Value("horz") : vertical);
        const XmlElement* autofit = xml::child(body_properties, Ns::a, "normAutofit");
        shape.set("text_autofit_scale",
                  autofit != nullptr ? xml::divided(autofit, "fontScale", 100000.0) : base::Value(1.0));
    }
    const XmlElement* list_style = xml::child(body, Ns::a, "lstStyle");
    const base::Value alignments = read_list_alignments(list_style);
    std::vector<Field> paragraphs;
    std::string text;
    for (const auto& paragraph : read_paragraphs(body, theme)) {
        if (paragraph->value("alignment").is_null()) {
            // Paragraph levels count from 0 but the alignment map is keyed from "1", so level 0
            // looks up "1". A level without an entry leaves the alignment null.
            const auto level = std::to_string(paragraph->value("level").as_int64() + 1);
            if (const auto* inherited = alignments.as_map().find(level)) {
                paragraph->set("alignment", *inherited);
            }
        }
        // The emptiness test has to run before the paragraph is added, so that the line break
        // falls between paragraphs and not in front. Empty paragraphs still count: "A", "" and "B"
        // give "A\n\nB".
        text += (paragraphs.empty() ? "" : "\n") + paragraph->value("text").as_text();
        paragraphs.emplace_back(paragraph);
    }
    shape.set("paragraphs", Field::list(std::move(paragraphs)));
    shape.set("text", text);
    shape.set("text_styles", read_shape_text_styles(list_style, theme));
    shape.set("paragraph_line_spacings", read_list_line_spacings(list_style));
}

void ModelBuilder::read_graphic_data(ModelNode& shape, const XmlElement& element, const PartContext& context)
{
    // Shapes without graphicData leave here untouched and keep their preset or element name as
    // shape_type.
    const XmlElement* data = xml::descendant(&element, Ns::a, "graphicData");
    if (data == nullptr) {
        return;
    }
    if (const XmlElement* table = xml::child(data, Ns::a, "tbl")) {
        shape.set("table", read_table(*table, context.theme));
        shape.set("shape_type", "table");
    }
    if (const XmlElement* chart = xml::child(data, Ns::c, "chart")) {
        shape.set("chart", read_chart(*chart, context));
        shape.set("shape_type", "chart");
    }
    if (const XmlElement* ids = xml::child(data, Ns::dgm, "relIds")) {
        shape.set("smartart", read_smartart(*ids, context));
        shape.set("shape_type", "smartart");
    }
}

void ModelBuilder::read_picture(ModelNode& shape, const XmlElement& element, const PartContext& context)
{
    const XmlElement* blip = xml::descendant(&element, Ns::a, "blip");
    if (blip != nullptr) {
        shape.set("media", media_of(lookup(context.rels, xml::relationship_id(blip), {"image"})));
        // This is opacity, not transparency: an amt of 30000 gives 0.3, where read_transparency
        // would give 0.7 for the same blip.
        shape.set("opacity", xml::divided(xml::descendant(blip, Ns::a, "alphaModFix"), "amt", 100000.0));
    }
    base::Map crop;
    if (const XmlElement* source = xml::descendant(&element, Ns::a, "srcRect")) {
        const std::pair<const char*, const char*> sides[] = {
            {"l", "left"}, {"t", "top"}, {"r", "right"}, {"b", "bottom"}};
        for (const auto& [attribute, side] : sides) {
            // A side that is not written gets no key, so "not cropped" and "cropped by zero" stay
            // different. An l of 25000 becomes left 0.25, and a missing srcRect yields an empty
            // map.
            if (source->attribute(attribute)) {
                crop.set(side, xml::divided(source, attribute, 100000.0));
            }
        }
    }
    shape.set("crop", base::Value(std::move(crop)));
}

NodePtr ModelBuilder::read_playback(const XmlElement& element, const PartContext& context)
{
    const XmlElement* properties = xml::descendant(&element, Ns::p, "nvPr");
    const XmlElement* media = nullptr;
    std::string_view expected;
    // The names are tried in order of preference, not document order, so an audioFile is chosen
    // even when a media element stands before it. The chosen name also decides which relationship
    // kind is accepted below.
    for (const char* name : {"audioFile", "videoFile", "media"}) {
        media = xml::find_first(properties, [&](const XmlElement& item) { return item.local_name() == name; });
        if (media != nullptr) {
            expected = std::string_view(name) == "audioFile" ? "audio" : std::string_view(name) == "videoFile" ? "video" : "media";
            break;
        }
    }
    const PptxRelationship* relationship =
        media != nullptr ? lookup(context.rels, xml::relationship_id(media), {expected}) : nullptr;
    // A media element whose id leads to no relationship of the expected kind gives no playback at
    // all, the same result as for a shape without media.
    if (relationship == nullptr) {
        return nullptr;
    }
    NodePtr playback = make_node("PlaybackModel");
    playback->set("kind", expected == "media" ? relationship->kind : std::string(expected));
    playback->set("source", relationship->is_external ? relationship->target : *relationship->resolved_target);
    NodePtr found = media_of(relationship);
    // media_of gives null for external relationships, so a linked file gets a second chance
    // through linked_media. An embedded file that is not in the media table stays null.
    if (!found && relationship->is_external) {
        found = linked_media(relationship->target, playback->value("kind").as_text());
    }
    playback->set("media", found);
    // playOnClick takes precedence, and play is read only when it is absent.
    base::Value play = xml::text_attr(media, "playOnClick");
    playback->set("play", play.is_null() ? xml::text_attr(media, "play") : play);
    playback->set("loop", xml::optional_bool(media, "loop"));
    playback->set("across_slides", xml::optional_bool(media, "playAcrossSlides"));
    playback->set("full_screen", xml::optional_bool(media, "fullScreen"));
    playback->set("muted", xml::optional_bool(media, "mute"));
    playback->set("trim_start", xml::whole(media, "trimSt"));
    playback->set("trim_end", xml::whole(media, "trimEnd"));
    playback->set("volume", xml::whole(media, "vol"));
    return playback;
}

// Collects click and hover links from the whole subtree, so links on text runs are found along
// with those on the shape itself.
Field ModelBuilder::read_hyperlinks(const XmlElement& element, const PartContext& context)
{
    std::vector<Field> links;
    element.walk([&](const XmlElement& item) {
        if (!xml::is(item, Ns::a, "hlinkClick") && !xml::is(item, Ns::a, "hlinkHover")) {
            return;
        }
        NodePtr link = make_node("HyperlinkModel");
        const PptxRelationship* relationship =
            lookup(context.rels, xml::relationship_id(&item, "id"), {"hyperlink", "slide"});
        link->set("source", std::string(item.local_name()));
        // A link without a usable relationship is still recorded. Its kind falls back to the
        // element name and its target is null, while action and tooltip are kept.
        link->set("kind", relationship ? relationship->kind : std::string(item.local_name()));
        base::Value target;
        base::Value part;
        if (relationship != nullptr) {
            target = relationship->is_external ? relationship->target : *relationship->resolved_target;
            // Only internal targets get a target_part. resolve_hyperlink_targets looks at this
            // field alone, so external addresses are never compared with slide part names.
            part = relationship->is_external ? base::Value() : base::Value(*relationship->resolved_target);
        }
        link->set("target", target);
        link->set("target_part", part);
        link->set("action", xml::text_attr(&item, "action"));
        link->set("tooltip", xml::text_attr(&item, "tooltip"));
        link->set("anchor_text", hyperlink_anchor_text(item, element));
        links.emplace_back(link);
    });
    return Field::list(std::move(links));
}

NodePtr ModelBuilder::read_background(const XmlElement* common_data, const ModelNode* theme,
                                      const PptxRelationships& rels)
{
    NodePtr background = make_node("BackgroundModel");
    const XmlElement* element = xml::child(common_data, Ns::p, "bg");
    const std::string none;
    // The part name plays no role here, because image_resolver reads only the relationships from
    // the context.
    const PartContext context{none, theme, rels};
    if (const XmlElement* properties = xml::child(element, Ns::p, "bgPr")) {
        const MediaResolver resolver = image_resolver(context);
        background->set("fill", read_fill(properties, theme, &resolver));
        if (const XmlElement* blip = xml::descendant(properties, Ns::a, "blip")) {
            // The picture is stored on the background directly, in addition to the media field
            // that read_fill puts on a picture fill.
            background->set("media", resolver(*blip));
        }
    } else if (const XmlElement* reference = xml::child(element, Ns::p, "bgRef")) {
        // A bgRef points to a fill defined in the theme. Only its colour is read here, and the
        // kind tells readers that the fill itself was not expanded.
        NodePtr fill = make_node("FillModel");
        fill->set("kind", "theme-reference");
        fill->set("color", read_color(reference, theme));
        background->set("fill", fill);
    }
    return background;
}

} // namespace zedo::wps_presentation_scoring
