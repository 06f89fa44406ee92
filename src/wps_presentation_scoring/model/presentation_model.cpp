/*
 * Answers lookups on a finished presentation model and computes signatures of XML formatting. The
 * lookups scan the root's or a slide's lists in stored order and return the first match, or null
 * when nothing fits; shapes_named returns all matches instead. The signature half writes an
 * element tree as nested tuple text and hashes it, so equal formatting can be recognised by
 * comparing short strings.
 */
#include "wps_presentation_scoring/model/presentation_model.h"

#include <algorithm>

#include "base/hash.h"
#include "base/text.h"

namespace zedo::wps_presentation_scoring {

// Slide numbers start at 1, so 1 gives the first slide, while 0, negative numbers and numbers past
// the end give null.
NodePtr PresentationModel::slide(std::int64_t index) const
{
    const auto& slides = m_root->get("slides").items();
    if (index < 1 || index > static_cast<std::int64_t>(slides.size())) {
        return nullptr;
    }
    return slides[static_cast<std::size_t>(index - 1)].node();
}

// An integer selector is a position counted from 1 and is never tried as a name. Any other
// selector is compared with each item's name and part_name. The items must be nodes, as they are
// dereferenced without a check.
NodePtr PresentationModel::select(std::string_view list, const base::Value& selector) const
{
    const auto& items = m_root->get(list).items();
    if (selector.is_int()) {
        const std::int64_t index = selector.as_int64();
        return index >= 1 && index <= static_cast<std::int64_t>(items.size())
                   ? items[static_cast<std::size_t>(index - 1)].node()
                   : nullptr;
    }
    for (const auto& item : items) {
        if (base::loose_equal(item.node()->value("name"), selector) ||
            base::loose_equal(item.node()->value("part_name"), selector)) {
            return item.node();
        }
    }
    return nullptr;
}

NodePtr PresentationModel::master(const base::Value& selector) const { return select("masters", selector); }
NodePtr PresentationModel::layout(const base::Value& selector) const { return select("layouts", selector); }
NodePtr PresentationModel::theme(const base::Value& selector) const { return select("themes", selector); }

NodePtr PresentationModel::media_part(std::string_view part_name) const
{
    for (const auto& item : m_root->get("media").items()) {
        if (item.node()->value("part_name").as_text() == part_name) {
            return item.node();
        }
    }
    return nullptr;
}

std::vector<NodePtr> shapes_named(const ModelNode& slide, std::string_view name)
{
    std::vector<NodePtr> found;
    for (const auto& item : slide.get("shapes").items()) {
        const base::Value& shape_name = item.node()->value("name");
        if (shape_name.is_text() && shape_name.as_text() == name) {
            found.push_back(item.node());
        }
    }
    return found;
}

NodePtr shape_named(const ModelNode& slide, std::string_view name)
{
    auto found = shapes_named(slide, name);
    return found.empty() ? nullptr : found.front();
}

// An absent optional places no condition, while one that holds a null value is still compared with
// the shape's field. With both absent, the first shape on the slide is returned.
NodePtr placeholder_shape(const ModelNode& slide, const std::optional<base::Value>& type,
                          const std::optional<base::Value>& index)
{
    for (const auto& item : slide.get("shapes").items()) {
        const auto& shape = *item.node();
        if ((!type || base::loose_equal(shape.value("placeholder_type"), *type)) &&
            (!index || base::loose_equal(shape.value("placeholder_index"), *index))) {
            return item.node();
        }
    }
    return nullptr;
}

const std::vector<std::pair<std::string, std::string>>& unscored_source_fields()
{
    static const std::vector<std::pair<std::string, std::string>> fields{
        {"presentation.saveSubsetFonts", "producer option for font embedding, not visible on the slides"},
        {"presentation.autoCompressPictures", "producer option for picture compression"},
        {"p14:creationId", "random identifier written anew on every save"},
        {"a16:creationId", "random identifier written anew on every save"},
        {"docProps/core.xml", "author and revision metadata, not presentation content"},
        {"relationship ids", "replaced by relationship type and resolved target"},
        {"cNvPr id", "non-visual shape id, replaced by shape names and order"},
    };
    return fields;
}

namespace {

// A single item gets a trailing comma: no items give "()", one gives "(a,)" and two give "(a, b)".
std::string tuple_of(const std::vector<std::string>& items)
{
    if (items.empty()) {
        return "()";
    }
    std::string text = "(";
    for (std::size_t i = 0; i < items.size(); ++i) {
        text += (i == 0 ? "" : ", ") + items[i];
    }
    return text + (items.size() == 1 ? ",)" : ")");
}

// Cuts a leading namespace in braces, so "{ns}val" gives "val"; a name without a closing brace is
// returned whole.
std::string_view local_of(std::string_view name)
{
    const std::size_t close = name.find('}');
    return close == std::string_view::npos ? name : name.substr(close + 1);
}

} // namespace

// Encodes local name, attributes, stripped text and children, in that order. Changing the layout
// in any way changes every signature built on it, so new signatures would no longer match ones
// kept from before.
std::string structural_encoding(const formats::XmlElement& element)
{
    std::vector<std::pair<std::string, std::string>> attributes;
    for (const auto& attribute : element.attributes()) {
        // The name attribute is left out at every level, so two elements that differ only in it
        // encode alike.
        if (local_of(attribute.name) != "name") {
            attributes.emplace_back(std::string(local_of(attribute.name)), std::string(attribute.value));
        }
    }
    // Sorting makes the order of attributes in the XML irrelevant. Children are not sorted, so
    // their order still counts.
    std::sort(attributes.begin(), attributes.end());
    std::vector<std::string> pairs;
    for (const auto& [name, value] : attributes) {
        pairs.push_back(base::concat("(", base::repr_text(name), ", ", base::repr_text(value), ")"));
    }
    std::vector<std::string> children;
    for (const auto* child : element.children()) {
        children.push_back(base::repr_bytes(structural_encoding(*child)));
    }
    std::string encoding = base::concat("(", base::repr_text(element.local_name()), ", ", tuple_of(pairs), ", ",
                                         base::repr_text(base::strip(element.text())), ", ", tuple_of(children), ")");
    // The check runs at each level of the recursion, so an oversized child throws before its
    // parent's text is put together.
    if (encoding.size() > MAX_STRUCTURAL_ENCODING_BYTES) {
        throw base::ValueError("structural encoding exceeds its size limit");
    }
    return encoding;
}

// Turns the size-limit error into an empty result. An empty result means that no signature could
// be made, so two of them do not show that the elements are alike.
std::optional<std::string> format_signature(const formats::XmlElement& element)
{
    try {
        return base::sha256_hex(structural_encoding(element));
    } catch (const base::ValueError&) {
        return std::nullopt;
    }
}

} // namespace zedo::wps_presentation_scoring
