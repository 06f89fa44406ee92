/*
 * Drives the build of the whole presentation model and reads its media, themes, masters and
 * layouts. Each part is read on its own first and stored in a map keyed by part name; link_design
 * then follows the relationships to connect layouts to masters and masters to themes. The maps and
 * the finished model share the same nodes, so changes made while linking show up in the result.
 * The order in build() matters, because later steps look up what earlier ones stored.
 */
#include "wps_presentation_scoring/model/builder.h"

#include <algorithm>

#include "wps_presentation_scoring/model/text_parsers.h"
#include "wps_presentation_scoring/model/xml_access.h"

namespace zedo::wps_presentation_scoring {

using xml::Ns;

PresentationModel PresentationModel::from_package(const PptxPackage& package)
{
    // A new builder serves each call, so its part maps start empty and hold nothing from another
    // package.
    return PresentationModel(ModelBuilder(package).build());
}

ShapeNames shape_names(const std::vector<NodePtr>& shapes)
{
    ShapeNames names;
    for (const auto& shape : shapes) {
        if (shape->value("source_id").is_text() && shape->value("name").is_text()) {
            // If two shapes carry the same id, the later name replaces the earlier one.
            names[shape->value("source_id").as_text()] = shape->value("name").as_text();
        }
    }
    return names;
}

NodePtr ModelBuilder::build()
{
    // Media nodes come first so that m_media is filled before shapes, backgrounds and slides are
    // read.
    build_media();
    std::vector<Field> themes;
    for (const auto& part : m_package.theme_parts()) {
        // One node goes into both the map and the list. Storing a copy in either would cut the
        // output off from the links that link_design sets through the maps.
        themes.emplace_back(m_themes[part] = build_theme(part));
    }
    std::vector<Field> masters;
    for (const auto& part : m_package.master_parts()) {
        masters.emplace_back(m_masters[part] = build_design_part(part, true));
    }
    std::vector<Field> layouts;
    for (const auto& part : m_package.layout_parts()) {
        layouts.emplace_back(m_layouts[part] = build_design_part(part, false));
    }
    // Needs all three design maps complete, and runs before the slides so that they meet masters
    // and layouts that are already linked.
    link_design();
    std::vector<Field> slides;
    std::int64_t index = 0;
    for (const auto& part : m_package.slide_parts()) {
        // Indexes start at 1 and are assigned in a pass of their own, so each slide part has its
        // number before the first slide is built. custom_shows later relies on the same map.
        m_slide_indexes[part] = ++index;
    }
    for (const auto& part : m_package.slide_parts()) {
        slides.emplace_back(build_slide(part, m_slide_indexes[part]));
    }
    // Must run before the slides are moved into the presentation node, since the vector is empty
    // of use after that.
    resolve_hyperlink_targets(slides);
    NodePtr presentation = make_node("PresentationModel");
    presentation->set("settings", build_settings());
    presentation->set("slides", Field::list(std::move(slides)));
    presentation->set("masters", Field::list(std::move(masters)));
    presentation->set("layouts", Field::list(std::move(layouts)));
    presentation->set("themes", Field::list(std::move(themes)));
    std::vector<Field> media;
    // Walking the map gives the media in order of part name, not in the order in which slides use
    // them.
    for (const auto& [part, model] : m_media) {
        media.emplace_back(model);
    }
    presentation->set("media", Field::list(std::move(media)));
    return presentation;
}

void ModelBuilder::build_media()
{
    std::vector<std::string> parts = m_package.media_parts();
    std::sort(parts.begin(), parts.end());
    for (const auto& part : parts) {
        m_media[part] = make_media(part, m_package.content_type(part), m_package.media_bytes(part));
    }
}

NodePtr ModelBuilder::build_theme(const std::string& part)
{
    NodePtr theme = make_node("ThemeModel");
    theme->set("part_name", part);
    const auto document = m_package.read_xml(part);
    // A theme that cannot be read still appears in the model, with its part name only, so masters
    // can link to it.
    if (!document) {
        return theme;
    }
    const XmlElement& root = document->root();
    theme->set("name", xml::text_attr(&root, "name"));
    const XmlElement* elements = xml::child(&root, Ns::a, "themeElements");
    const XmlElement* fonts = xml::child(elements, Ns::a, "fontScheme");
    const XmlElement* major = xml::child(fonts, Ns::a, "majorFont");
    const XmlElement* minor = xml::child(fonts, Ns::a, "minorFont");
    theme->set("major_latin_font", xml::text_attr(xml::child(major, Ns::a, "latin"), "typeface"));
    theme->set("major_east_asian_font", xml::text_attr(xml::child(major, Ns::a, "ea"), "typeface"));
    theme->set("minor_latin_font", xml::text_attr(xml::child(minor, Ns::a, "latin"), "typeface"));
    theme->set("minor_east_asian_font", xml::text_attr(xml::child(minor, Ns::a, "ea"), "typeface"));
    base::Map colors;
    if (const XmlElement* scheme = xml::child(elements, Ns::a, "clrScheme")) {
        for (const auto* slot : scheme->children()) {
            if (slot->namespace_uri() != NS_DRAWING) {
                continue;
            }
            // The slot element wraps the colour value, and no theme is passed because this theme's
            // colours are still being collected. Slots that yield no colour are left out instead
            // of being stored as null.
            base::Value color = read_color(slot, nullptr);
            if (!color.is_null()) {
                colors.set(base::Value(slot->local_name()), std::move(color));
            }
        }
    }
    theme->set("colors", base::Value(std::move(colors)));
    if (const XmlElement* format = xml::child(elements, Ns::a, "fmtScheme")) {
        const auto signature = format_signature(*format);
        theme->set("format_signature", signature ? base::Value(*signature) : base::Value());
    }
    return theme;
}

NodePtr ModelBuilder::build_design_part(const std::string& part, bool master)
{
    NodePtr model = make_node(master ? "MasterModel" : "LayoutModel");
    model->set("part_name", part);
    const auto document = m_package.read_xml(part);
    if (!document) {
        return model;
    }
    const XmlElement& root = document->root();
    const auto rels = m_package.relationships(part);
    const XmlElement* common = xml::child(&root, Ns::p, "cSld");
    // The theme is null because masters and layouts are read before link_design connects them to
    // one; the background below is read the same way.
    std::vector<NodePtr> shapes = read_shape_tree(part, common, nullptr, rels);
    std::vector<Field> shape_fields(shapes.begin(), shapes.end());
    // Animation targets are resolved against the shapes of this part alone.
    const ShapeNames names = shape_names(shapes);
    model->set("name", xml::text_attr(common, "name"));
    model->set("preserve", xml::read_bool(&root, "preserve"));
    model->set("placeholders", read_placeholders(shape_fields));
    model->set("header_footer", read_header_footer(root));
    model->set("background", read_background(common, nullptr, rels));
    const auto animations = read_animations(root, names);
    model->set("animations", Field::list(std::vector<Field>(animations.begin(), animations.end())));
    // Moved last, since read_placeholders above still needs the filled vector.
    model->set("shapes", Field::list(std::move(shape_fields)));
    if (master) {
        model->set("paragraph_line_spacings", read_master_line_spacings(&root));
        model->set("text_styles", read_master_text_styles(&root, nullptr));
    } else {
        model->set("layout_type", xml::text_attr(&root, "type"));
    }
    return model;
}

void ModelBuilder::link_design()
{
    // Returns the first internal relationship of the wanted kind; external ones are passed over,
    // and no match gives an empty result.
    const auto target_of = [&](const std::string& part, std::string_view kind) -> std::optional<std::string> {
        const auto rels = m_package.relationships(part);
        for (const auto& relationship : rels.items()) {
            if (relationship.kind == kind && !relationship.is_external) {
                return relationship.resolved_target;
            }
        }
        return std::nullopt;
    };
    for (const auto& [part, master] : m_masters) {
        const auto theme = target_of(part, "theme");
        // Testing count first keeps operator[] from adding an empty entry to m_themes when the
        // target was not read as a theme.
        master->set("theme", theme && m_themes.count(*theme) ? m_themes[*theme] : NodePtr());
    }
    // Runs after the master loop because a layout has no theme lookup of its own: it takes the one
    // just set on its master. If layout L points to master M and M to theme T, L gets T.
    for (const auto& [part, layout] : m_layouts) {
        const auto master_part = target_of(part, "slideMaster");
        const NodePtr master = master_part && m_masters.count(*master_part) ? m_masters[*master_part] : NodePtr();
        layout->set("master", master);
        layout->set("theme", master ? master->get("theme").node() : NodePtr());
        if (!master) {
            continue;
        }
        // A layout picture fill without tile or stretch takes the master picture fill's placement.
        const NodePtr& own = layout->get("background").node()->get("fill").node();
        const NodePtr& inherited = master->get("background").node()->get("fill").node();
        // Copied only when both fills are pictures and the layout declares no placement: with a
        // tiled master, such a layout becomes tiled too. In other cases the layout keeps the value
        // read from its own part.
        if (text_is(own->value("kind"), "picture") && text_is(inherited->value("kind"), "picture") &&
            !own->value("placement_declared").as_bool()) {
            own->set("tiled", inherited->value("tiled"));
        }
    }
}

} // namespace zedo::wps_presentation_scoring
