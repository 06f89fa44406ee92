#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "wps_presentation_scoring/model/node.h"
#include "wps_presentation_scoring/package/reader.h"

namespace zedo::wps_presentation_scoring {

/// The read-only semantic model of one presentation: slides, masters, layouts, themes, media and settings.
class PresentationModel {
public:
    /// Builds the model from an open package; errors of the package reader propagate unchanged.
    static PresentationModel from_package(const PptxPackage& package);
    explicit PresentationModel(NodePtr root) : m_root(std::move(root)) {}

    /// The PresentationModel node.
    const ModelNode& root() const { return *m_root; }
    const NodePtr& root_node() const { return m_root; }
    /// The slide at a 1-based index, or null outside 1 to the number of slides.
    NodePtr slide(std::int64_t index) const;
    /// A whole-number selector picks the 1-based entry; any other picks the first entry whose name or part
    /// name equals it. Null when nothing matches.
    NodePtr master(const base::Value& selector) const;
    NodePtr layout(const base::Value& selector) const;
    NodePtr theme(const base::Value& selector) const;
    /// The media value with exactly this part name, or null.
    NodePtr media_part(std::string_view part_name) const;
    base::Value canonical_dict() const { return m_root->canonical_dict(); }

private:
    NodePtr select(std::string_view list, const base::Value& selector) const;
    NodePtr m_root;
};

/// Every shape of a slide with exactly this name, in z order.
std::vector<NodePtr> shapes_named(const ModelNode& slide, std::string_view name);
/// The first shape of a slide with this name, or null.
NodePtr shape_named(const ModelNode& slide, std::string_view name);
/// The first shape whose placeholder type and index equal the given ones; a missing argument matches anything.
NodePtr placeholder_shape(const ModelNode& slide, const std::optional<base::Value>& type = std::nullopt,
                          const std::optional<base::Value>& index = std::nullopt);

/// The seven source fields that the model leaves out of scoring, each with its reason.
const std::vector<std::pair<std::string, std::string>>& unscored_source_fields();

/// Escapes double at every nesting level of the structural encoding, so a deeply nested hostile element
/// would grow it without bound; beyond this size the signature is left out.
inline constexpr std::size_t MAX_STRUCTURAL_ENCODING_BYTES = 16u << 20;

/// The lower-case hexadecimal SHA-256 of the structural encoding of an element (theme format signatures);
/// nothing when the encoding passes MAX_STRUCTURAL_ENCODING_BYTES.
std::optional<std::string> format_signature(const formats::XmlElement& element);
/// The structural encoding itself: the text rendering of (local name, sorted attributes, trimmed text,
/// child encodings). Throws ValueError past MAX_STRUCTURAL_ENCODING_BYTES.
std::string structural_encoding(const formats::XmlElement& element);

} // namespace zedo::wps_presentation_scoring
