/*
 * Assembles one SlideModel from a slide part and the parts it refers to, and supplies the
 * relationship and media lookups used by the other readers. build_slide links the layout first,
 * because the theme for colours and fonts comes from there, then reads shapes, then timing, which
 * needs the shapes' names. Layouts and media are found by resolved part name in m_layouts and
 * m_media, so both maps must be filled before a slide is built. resolve_hyperlink_targets is a
 * separate pass over finished slides.
 */
#include <algorithm>

#include "wps_presentation_scoring/model/builder.h"
#include "wps_presentation_scoring/model/text_parsers.h"
#include "wps_presentation_scoring/model/xml_access.h"

namespace zedo::wps_presentation_scoring {

using xml::Ns;

// Filters as well as finds: a missing id, an unknown id, an empty kind or a kind outside the given
// list all give null. An empty list accepts every named kind. Callers can pass the result straight
// to media_of, which takes null.
const PptxRelationship* ModelBuilder::lookup(const PptxRelationships& rels, const std::optional<std::string>& id,
                                             std::initializer_list<std::string_view> kinds) const
{
    const PptxRelationship* relationship = id ? rels.find(*id) : nullptr;
    if (relationship == nullptr || relationship->kind.empty()) {
        return nullptr;
    }
    if (kinds.size() != 0 && std::find(kinds.begin(), kinds.end(), relationship->kind) == kinds.end()) {
        return nullptr;
    }
    return relationship;
}

// Returns the node already held in m_media, so shapes, fills and sounds that use the same file
// share one node, and a change to it shows everywhere.
NodePtr ModelBuilder::media_of(const PptxRelationship* relationship) const
{
    if (relationship == nullptr || relationship->is_external) {
        return nullptr;
    }
    const auto found = m_media.find(*relationship->resolved_target);
    return found == m_media.end() ? nullptr : found->second;
}

MediaResolver ModelBuilder::image_resolver(const PartContext& context) const
{
    // The lambda captures both this and context by reference, so the resolver must not outlive
    // either of them. Ids of other kinds than "image" resolve to null.
    return [this, &context](const XmlElement& blip) {
        return media_of(lookup(context.rels, xml::relationship_id(&blip), {"image"}));
    };
}

NodePtr ModelBuilder::build_slide(const std::string& part, std::int64_t index)
{
    NodePtr slide = make_node("SlideModel");
    slide->set("index", base::Value(index));
    slide->set("part_name", part);
    const auto document = m_package.read_xml(part);
    const XmlElement& root = document->root();
    const auto rels = m_package.relationships(part);
    // Has to come before the theme is read on the next line, since this call fills the theme
    // field. The pointer taken there is only borrowed; ownership stays with the node fields.
    link_slide_design(*slide, rels);
    const ModelNode* theme = slide->get("theme").node().get();
    const XmlElement* common = xml::child(&root, Ns::p, "cSld");
    const std::vector<NodePtr> shapes = read_shape_tree(part, common, theme, rels);
    // Needs the finished shape list, from which it builds the names that animations and playbacks
    // refer to.
    read_slide_timing(*slide, root, shapes, rels);
    read_notes_and_comments(*slide, rels);
    slide->set("relationships", read_relationships(rels));
    slide->set("shapes", Field::list(std::vector<Field>(shapes.begin(), shapes.end())));
    slide->set("name", xml::text_attr(common, "name"));
    // The attribute says "show" and the field says "hidden", so the value is inverted. Presence is
    // tested first because a slide without the attribute is visible: show="0" gives true, no
    // attribute gives false.
    slide->set("hidden", xml::attr(&root, "show") ? !xml::read_bool(&root, "show") : false);
    slide->set("background", read_background(common, theme, rels));
    slide->set("header_footer", read_header_footer(root));
    slide->set("show_master_shapes", xml::read_bool(&root, "showMasterSp", true));
    slide->set("show_master_placeholder_animations", xml::read_bool(&root, "showMasterPhAnim", true));
    return slide;
}

void ModelBuilder::link_slide_design(ModelNode& slide, const PptxRelationships& rels)
{
    NodePtr layout;
    for (const auto& relationship : rels.items()) {
        // The first internal layout found in m_layouts wins, and an unknown one does not stop the
        // search. Master and theme are taken from that layout, so without a layout all three are
        // null.
        if (relationship.kind == "slideLayout" && !relationship.is_external && !layout) {
            const auto found = m_layouts.find(*relationship.resolved_target);
            layout = found == m_layouts.end() ? nullptr : found->second;
        }
    }
    slide.set("layout", layout);
    slide.set("master", layout ? layout->get("master").node() : nullptr);
    slide.set("theme", layout ? layout->get("theme").node() : nullptr);
    slide.set("layout_name", layout ? layout->value("name") : base::Value());
}

void ModelBuilder::read_slide_timing(ModelNode& slide, const XmlElement& root, const std::vector<NodePtr>& shapes,
                                     const PptxRelationships& rels)
{
    const ShapeNames names = shape_names(shapes);
    const auto animations = read_animations(root, names);
    slide.set("animations", Field::list(std::vector<Field>(animations.begin(), animations.end())));
    slide.set("animation_effects", animation_effects(animations));
    const auto playbacks = read_media_playbacks(root, names, shapes);
    slide.set("media_playbacks", Field::list(std::vector<Field>(playbacks.begin(), playbacks.end())));
    // The transition reader knows only the id of its sound. This callback supplies the
    // relationships of the slide and accepts both the "audio" and the "media" kind.
    slide.set("transition", read_transition(root, [&](const std::string& id) {
                  return media_of(lookup(rels, id, {"audio", "media"}));
              }));
}

void ModelBuilder::read_notes_and_comments(ModelNode& slide, const PptxRelationships& rels)
{
    std::vector<Field> comments;
    for (const auto& relationship : rels.items()) {
        // External or absent targets cannot be read from the package, so they are passed over
        // before any part is opened.
        if (relationship.is_external || !relationship.target_exists) {
            continue;
        }
        const bool notes = relationship.kind == "notesSlide";
        if (!notes && relationship.kind != "comments" && relationship.kind != "comment") {
            continue;
        }
        const auto document = m_package.read_xml(*relationship.resolved_target);
        if (!document) {
            continue;
        }
        if (notes) {
            // Notes are one text field on the slide, so with several notes relationships the last
            // one read would remain. Comments, in contrast, are gathered from all matching parts.
            slide.set("notes", xml::element_text(&document->root()));
            continue;
        }
        document->root().walk([&](const XmlElement& element) {
            // Compared by local name only, so the elements match in whichever namespace the
            // comment part uses.
            if (element.local_name() != "cm" && element.local_name() != "comment") {
                return;
            }
            NodePtr comment = make_node("CommentModel");
            comment->set("text", xml::element_text(&element));
            comment->set("author_id", xml::text_attr(&element, "authorId"));
            comment->set("created", xml::text_attr(&element, "dt"));
            comment->set("index", xml::text_attr(&element, "idx"));
            const XmlElement* position = xml::child(&element, Ns::p, "pos");
            comment->set("x", xml::whole(position, "x"));
            comment->set("y", xml::whole(position, "y"));
            comments.emplace_back(comment);
        });
    }
    slide.set("comments", Field::list(std::move(comments)));
}

// Lists every relationship, including external ones and those whose target is missing, and sorts
// them so that the order does not depend on how the file was written.
Field ModelBuilder::read_relationships(const PptxRelationships& rels)
{
    std::vector<NodePtr> models;
    for (const auto& relationship : rels.items()) {
        NodePtr model = make_node("RelationshipModel");
        model->set("type_uri", relationship.type);
        model->set("kind", relationship.kind.empty() ? base::Value() : base::Value(relationship.kind));
        model->set("target", relationship.is_external ? relationship.target : *relationship.resolved_target);
        model->set("external", relationship.is_external);
        model->set("target_exists", relationship.target_exists);
        models.push_back(model);
    }
    // Sorts by kind, then target, then internal before external. A null kind counts as empty text
    // and so comes first, "image" comes before "slideLayout", and full ties keep their file order.
    const auto key = [](const NodePtr& model) {
        const auto text = [](const base::Value& value) { return value.is_text() ? value.as_text() : std::string(); };
        return std::make_tuple(text(model->value("kind")), text(model->value("target")),
                               model->value("external").as_bool());
    };
    std::stable_sort(models.begin(), models.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
    return Field::list(std::vector<Field>(models.begin(), models.end()));
}

// Runs once m_slide_indexes is filled, so that a link can point forward to a later slide. Links to
// a web address or to a part that is not a slide get a null target_slide.
void ModelBuilder::resolve_hyperlink_targets(const std::vector<Field>& slides)
{
    for (const auto& slide : slides) {
        for (const auto& shape : slide.node()->get("shapes").items()) {
            for (const auto& link : shape.node()->get("hyperlinks").items()) {
                const base::Value& part = link.node()->value("target_part");
                const auto found = part.is_text() ? m_slide_indexes.find(part.as_text()) : m_slide_indexes.end();
                link.node()->set("target_slide", found == m_slide_indexes.end() ? base::Value()
                                                                                : base::Value(found->second));
            }
        }
    }
}

} // namespace zedo::wps_presentation_scoring
