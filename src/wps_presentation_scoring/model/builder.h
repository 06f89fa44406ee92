/*
 * Declares the builder that turns an open package into a tree of model nodes, with two helpers for
 * shape names and media nodes. build() runs the private steps, which pass results to each other
 * through maps keyed by part name. Readers that work inside a single part receive its name, theme
 * and relationships bundled in a PartContext.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "wps_presentation_scoring/model/presentation_model.h"
#include "wps_presentation_scoring/model/timing.h"

namespace zedo::wps_presentation_scoring {

/// Reads the parts of an open package in a fixed order into the presentation model: media, themes, masters,
/// layouts, design links, slides, hyperlink targets, settings.
class ModelBuilder {
public:
    // Only a reference is kept, so the package must outlive the builder.
    explicit ModelBuilder(const PptxPackage& package) : m_package(package) {}
    // Returns the root node. The maps are not cleared at the start, so use a new builder for each
    // package, as from_package does.
    NodePtr build();

    // Shape reading, shared by slides, layouts and masters (builder_shapes.cpp).
    std::vector<NodePtr> read_shape_tree(const std::string& part, const XmlElement* common_data,
                                         const ModelNode* theme, const PptxRelationships& rels);
    // The theme may be null, as it is for masters and layouts, which are read before they are
    // linked.
    NodePtr read_background(const XmlElement* common_data, const ModelNode* theme, const PptxRelationships& rels);

private:
    // Holds references and a plain pointer and owns nothing; it must not outlive the part name,
    // theme and relationships it was made from.
    struct PartContext {
        const std::string& part;
        const ModelNode* theme;
        const PptxRelationships& rels;
    };
    void build_media();
    NodePtr build_theme(const std::string& part);
    NodePtr build_design_part(const std::string& part, bool master);
    // Changes the stored nodes in place, so the theme, master and layout maps must be filled
    // first.
    void link_design();
    NodePtr build_slide(const std::string& part, std::int64_t index);
    void link_slide_design(ModelNode& slide, const PptxRelationships& rels);
    void read_slide_timing(ModelNode& slide, const XmlElement& root, const std::vector<NodePtr>& shapes,
                           const PptxRelationships& rels);
    // Returns the list of shows and also fills names, from show id to show name, which
    // build_settings needs to name the selected show.
    base::Value custom_shows(const XmlElement& root, const PptxRelationships& rels,
                             std::map<std::string, std::string>& names) const;
    void read_notes_and_comments(ModelNode& slide, const PptxRelationships& rels);
    Field read_relationships(const PptxRelationships& rels);
    void resolve_hyperlink_targets(const std::vector<Field>& slides);
    NodePtr build_settings();

    void walk_shapes(const XmlElement& tree, const PartContext& context, const base::Value& group,
                     std::vector<NodePtr>& shapes);
    NodePtr read_shape(const XmlElement& element, const PartContext& context);
    void read_shape_text(ModelNode& shape, const XmlElement& element, const ModelNode* theme);
    void read_graphic_data(ModelNode& shape, const XmlElement& element, const PartContext& context);
    void read_picture(ModelNode& shape, const XmlElement& element, const PartContext& context);
    NodePtr read_playback(const XmlElement& element, const PartContext& context);
    Field read_hyperlinks(const XmlElement& element, const PartContext& context);
    NodePtr read_chart(const XmlElement& chart, const PartContext& context);
    NodePtr read_smartart(const XmlElement& ids, const PartContext& context);
    NodePtr linked_media(const std::string& target, const std::string& kind);

    // The result may be null, and a relationship that is found may still be external, so check
    // both before opening its target.
    const PptxRelationship* lookup(const PptxRelationships& rels, const std::optional<std::string>& id,
                                   std::initializer_list<std::string_view> kinds = {}) const;
    NodePtr media_of(const PptxRelationship* relationship) const;
    MediaResolver image_resolver(const PartContext& context) const;

    const PptxPackage& m_package;
    // These maps hold the nodes that also go into the model, keyed by part name; a change through
    // a map changes the output.
    std::map<std::string, NodePtr> m_themes;
    std::map<std::string, NodePtr> m_masters;
    std::map<std::string, NodePtr> m_layouts;
    std::map<std::string, NodePtr> m_media;
    // Slide numbers by part name, starting at 1. Complete before the first slide is built.
    std::map<std::string, std::int64_t> m_slide_indexes;
};

/// Shape names by their non-visual id, for the shapes that have both.
ShapeNames shape_names(const std::vector<NodePtr>& shapes);

/// A MediaModel of bytes under a part name and content type.
NodePtr make_media(const std::string& part_name, const std::optional<std::string>& content_type,
                   const std::string& bytes);

} // namespace zedo::wps_presentation_scoring
