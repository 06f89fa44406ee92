/*
 * Turns the package's content-type and relationship XML into lookup tables, then follows them to
 * find the presentation and its parts. The content types must be loaded first, because the later
 * steps compare each target's declared type with the expected one. discover() starts at the
 * package relationships, goes through the presentation to slides and masters, from masters to
 * layouts, and last gathers themes and media from all of these. References the presentation
 * depends on raise when broken, whereas the theme and media scan skips relationships that do not
 * fit.
 */
#include <algorithm>
#include <set>

#include "base/text.h"
#include "wps_presentation_scoring/package/namespaces.h"
#include "wps_presentation_scoring/package/reader.h"

namespace zedo::wps_presentation_scoring {

namespace {

// Tags are compared in the form "{namespace}local". Transitional URIs are enough here, because
// parse_checked() has the strict ones rewritten while parsing.
const std::string CT = "{" + std::string(NS_CONTENT_TYPES) + "}";
const std::string PR = "{" + std::string(NS_PACKAGE_RELATIONSHIPS) + "}";
const std::string P = "{" + std::string(NS_PRESENTATION) + "}";
const std::string R_ID = "{" + std::string(NS_RELATIONSHIPS) + "}id";

// Spelled in lower case, as in "macroenabled", because declared types are lower-cased when read; a
// mixed-case entry would match nothing. The same holds for the type constants below.
const std::set<std::string, std::less<>>& presentation_content_types()
{
    static const std::set<std::string, std::less<>> types{
        "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml",
        "application/vnd.openxmlformats-officedocument.presentationml.template.main+xml",
        "application/vnd.ms-powerpoint.presentation.macroenabled.main+xml",
        "application/vnd.ms-powerpoint.template.macroenabled.main+xml"};
    return types;
}

const std::string SLIDE_TYPE = "application/vnd.openxmlformats-officedocument.presentationml.slide+xml";
const std::string MASTER_TYPE = "application/vnd.openxmlformats-officedocument.presentationml.slidemaster+xml";
const std::string LAYOUT_TYPE = "application/vnd.openxmlformats-officedocument.presentationml.slidelayout+xml";
const std::string THEME_TYPE = "application/vnd.openxmlformats-officedocument.theme+xml";

// The fallback applies only when the attribute is absent. An empty TargetMode="" therefore stays
// empty and is refused later, while a missing one becomes "Internal".
std::string attribute_or(const formats::XmlElement& element, std::string_view name, std::string_view fallback = {})
{
    return std::string(element.attribute(name).value_or(fallback));
}

// The relationship kind and the content type must agree: "image" with "image/png" fits, "image"
// with "audio/mpeg" does not. Kind "media" takes audio or video, and other kinds fit nothing.
bool media_type_fits(const std::string& kind, const std::string& type)
{
    const auto starts = [&](std::string_view prefix) { return type.rfind(prefix, 0) == 0; };
    if (kind == "image") {
        return starts("image/");
    }
    if (kind == "audio") {
        return starts("audio/");
    }
    if (kind == "video") {
        return starts("video/");
    }
    return kind == "media" && (starts("audio/") || starts("video/"));
}

} // namespace

void PptxRelationships::add(PptxRelationship relationship)
{
    // Runs before the push, so the current size is the index the new item will get, and before the
    // move, while the id is still intact. For a repeated id the index keeps the first entry;
    // relationships() refuses repeats beforehand.
    m_index.emplace(relationship.id, m_items.size());
    m_items.push_back(std::move(relationship));
}

// The pointer leads into the vector, so a later add() may invalidate it, and it must not outlive
// this object.
const PptxRelationship* PptxRelationships::find(std::string_view id) const
{
    const auto found = m_index.find(id);
    return found == m_index.end() ? nullptr : &m_items[found->second];
}

void PptxPackage::read_content_types(const std::string& bytes)
{
    const auto document = parse_checked("[Content_Types].xml", bytes);
    const auto& root = document.root();
    if (root.tag() != CT + "Types") {
        throw PptxPackageError("invalid [Content_Types].xml root");
    }
    for (const auto* child : root.children()) {
        const auto type = child->attribute("ContentType");
        // Applies to both entry kinds: a foreign namespace or a missing or empty type rejects the
        // whole package instead of skipping the entry.
        if (child->namespace_uri() != NS_CONTENT_TYPES || !type || type->empty()) {
            throw PptxPackageError("invalid [Content_Types].xml entry");
        }
        if (child->local_name() == "Default") {
            // Lower-casing comes before the duplicate test, so "PNG" and "png" count as the same
            // default. content_type() lower-cases the extension it looks up in the same way.
            const std::string extension = base::to_lower(child->attribute("Extension").value_or(""));
            if (extension.empty() || extension.find('/') != std::string::npos || m_default_types.count(extension)) {
                throw PptxPackageError("invalid [Content_Types].xml default");
            }
            m_default_types.emplace(extension, base::to_lower(*type));
        } else if (child->local_name() == "Override") {
            const std::string part = attribute_or(*child, "PartName");
            if (part.empty() || part[0] != '/') {
                throw PptxPackageError("invalid [Content_Types].xml override");
            }
            // Overrides are written with a leading slash, while members have none:
            // "/ppt/presentation.xml" is stored as "ppt/presentation.xml" so that content_type()
            // can find it by part name.
            const std::string name = checked_part_name(std::string_view(part).substr(1), false);
            if (!m_override_types.emplace(name, base::to_lower(*type)).second) {
                throw PptxPackageError("duplicate [Content_Types].xml override");
            }
        } else {
            throw PptxPackageError("invalid [Content_Types].xml entry");
        }
    }
}

// Builds one entry from its element; `source` is the owning part, or none for the package. The
// uniqueness of the id is left to relationships().
PptxRelationship PptxPackage::read_relationship(const formats::XmlElement& element,
                                                const std::optional<std::string>& source) const
{
    const formats::XmlElement* child = &element;
    PptxRelationship relationship;
    relationship.id = attribute_or(*child, "Id");
    relationship.type = attribute_or(*child, "Type");
    relationship.target = attribute_or(*child, "Target");
    relationship.target_mode = attribute_or(*child, "TargetMode", "Internal");
    relationship.target_mode_normalized = base::to_lower(relationship.target_mode);
    if (relationship.target_mode_normalized != "internal" && relationship.target_mode_normalized != "external") {
        throw PptxPackageError("invalid relationship target mode");
    }
    relationship.is_external = relationship.target_mode_normalized == "external";
    // An external target is checked but not resolved, so resolved_target stays empty and
    // target_exists false. Code that dereferences resolved_target must rule out this case first.
    if (relationship.is_external) {
        check_external_target(relationship.target);
    } else {
        relationship.resolved_target = resolve_internal_target(source.value_or(""), relationship.target);
        // A missing internal target is recorded here, not refused. Whether it matters depends on
        // the user: referenced_parts() raises on it, collect_design_parts() passes over it.
        relationship.target_exists = has_part(*relationship.resolved_target);
    }
    // Copied into owned strings, because the parsed document is gone once relationships() returns.
    for (const auto& attribute : child->attributes()) {
        relationship.raw_attributes.emplace_back(std::string(attribute.name), std::string(attribute.value));
    }
    relationship.source_part_name = source;
    relationship.kind = relationship_kind(relationship.type);
    return relationship;
}

PptxRelationships PptxPackage::relationships(std::string_view part_name) const
{
    std::optional<std::string> source;
    if (!part_name.empty()) {
        source = checked_part_name(part_name, false);
    }
    PptxRelationships result;
    const auto document = read_xml(relationships_part_of(part_name));
    // Having no relationships part is normal and gives an empty list. A part that exists but is
    // not cached as XML raises inside read_xml().
    if (!document) {
        return result;
    }
    const auto& root = document->root();
    if (root.tag() != PR + "Relationships") {
        throw PptxPackageError("invalid relationships root");
    }
    for (const auto* child : root.children()) {
        if (child->tag() != PR + "Relationship") {
            throw PptxPackageError("invalid relationship element");
        }
        const std::string id = attribute_or(*child, "Id");
        // Tested before adding, since add() would leave a second entry with the same id in the
        // list but out of reach of find().
        if (id.empty() || result.find(id) != nullptr) {
            throw PptxPackageError("invalid relationship id");
        }
        result.add(read_relationship(*child, source));
    }
    return result;
}

// Works back from each relationships part to its owner and calls relationships() for the
// exceptions it may raise; the parsed result is dropped. This also covers parts that discovery
// does not visit.
void PptxPackage::validate_relationship_parts() const
{
    for (const auto& name : m_part_names) {
        // The suffix is matched in any case here but exactly further down, so a name ending in
        // ".RELS" is picked up and then refused, not overlooked.
        if (name.size() < 5 || base::to_lower(std::string_view(name).substr(name.size() - 5)) != ".rels") {
            continue;
        }
        if (name == "_rels/.rels") {
            relationships();
            continue;
        }
        const std::size_t slash = name.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash);
        const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
        const bool folder_ok = folder.size() >= 6 && folder.substr(folder.size() - 6) == "/_rels";
        // The length test refuses a file called just ".rels" outside the package root, as it would
        // leave an empty owner name.
        if (!folder_ok || file.size() <= 5 || file.substr(file.size() - 5) != ".rels") {
            throw PptxPackageError("invalid relationships part name");
        }
        // Five characters are cut from each half, "_rels" and ".rels". For
        // "ppt/slides/_rels/slide1.xml.rels" this leaves "ppt/slides/" and "slide1.xml", so the
        // owner is "ppt/slides/slide1.xml".
        relationships(folder.substr(0, folder.size() - 5) + file.substr(0, file.size() - 5));
    }
}

// Collects the parts that elements of one name in `source` point to through their relationship id,
// in document order. `source` must be an existing XML part, as its document is dereferenced
// without a test.
std::vector<std::string> PptxPackage::referenced_parts(const std::string& source, std::string_view element,
                                                       const std::string& kind, const std::string& type) const
{
    const auto rels = relationships(source);
    const auto document = read_xml(source);
    std::vector<std::string> parts;
    document->root().walk([&](const formats::XmlElement& node) {
        // Compares the full tag with the presentation namespace plus `element` piece by piece, so
        // an element of the same local name in another namespace is passed over.
        if (node.tag().size() != P.size() + element.size() || node.tag().substr(0, P.size()) != P ||
            node.local_name() != element) {
            return;
        }
        const auto id = node.attribute(R_ID);
        // Null covers both an element without the id attribute and an id that no relationship has;
        // either one raises.
        const PptxRelationship* relationship = id ? rels.find(*id) : nullptr;
        if (relationship == nullptr) {
            throw PptxPackageError(kind + " relationship is missing");
        }
        // Comes before the kind and existence tests, because an external target has target_exists
        // false and would otherwise raise instead of being left out.
        if (relationship->is_external) {
            return;
        }
        if (relationship->kind != kind || !relationship->target_exists) {
            throw PptxPackageError(kind + " relationship is invalid");
        }
        // A target without a declared type yields an empty optional, which differs from any string
        // and so raises as well.
        if (content_type(*relationship->resolved_target) != type) {
            throw PptxPackageError(kind + " target has wrong content type");
        }
        // A part referenced twice is listed once, at its first position. For slides this keeps the
        // order of the presentation's own list.
        if (std::find(parts.begin(), parts.end(), *relationship->resolved_target) == parts.end()) {
            parts.push_back(*relationship->resolved_target);
        }
    });
    return parts;
}

void PptxPackage::discover()
{
    const PptxRelationship* office = nullptr;
    int count = 0;
    // Held in a named local because `office` points into its items.
    const auto package_rels = relationships();
    for (const auto& relationship : package_rels.items()) {
        if (relationship.kind == "officeDocument") {
            office = &relationship;
            ++count;
        }
    }
    // The count is tested first: with no match `office` is still null, and the short circuit keeps
    // it from being dereferenced.
    if (count != 1 || office->is_external || !office->target_exists) {
        throw PptxPackageError("root officeDocument relationship is invalid");
    }
    m_presentation_part = *office->resolved_target;
    const auto type = content_type(m_presentation_part);
    if (!type || presentation_content_types().count(*type) == 0) {
        throw PptxPackageError("presentation part has wrong content type");
    }
    if (read_xml(m_presentation_part)->root().tag() != P + "presentation") {
        throw PptxPackageError("presentation part has invalid root element");
    }
    m_slide_parts = referenced_parts(m_presentation_part, "sldId", "slide", SLIDE_TYPE);
    m_master_parts = referenced_parts(m_presentation_part, "sldMasterId", "slideMaster", MASTER_TYPE);
    // Layouts are reached only through masters. Two masters may name the same layout, so repeats
    // are dropped across masters as well as within one.
    for (const auto& master : m_master_parts) {
        for (auto& layout : referenced_parts(master, "sldLayoutId", "slideLayout", LAYOUT_TYPE)) {
            if (std::find(m_layout_parts.begin(), m_layout_parts.end(), layout) == m_layout_parts.end()) {
                m_layout_parts.push_back(std::move(layout));
            }
        }
    }
    // Built after the slide, master and layout lists are complete, since they decide which
    // relationships get scanned for themes and media.
    std::vector<std::string> sources{m_presentation_part};
    sources.insert(sources.end(), m_slide_parts.begin(), m_slide_parts.end());
    sources.insert(sources.end(), m_master_parts.begin(), m_master_parts.end());
    sources.insert(sources.end(), m_layout_parts.begin(), m_layout_parts.end());
    collect_design_parts(sources);
}

// Uses sets, so a clip that a slide references both as "video" and as "media" is listed once, and
// both results come out sorted.
void PptxPackage::collect_design_parts(const std::vector<std::string>& sources)
{
    std::set<std::string> themes;
    std::set<std::string> media;
    const auto scan = [&](const std::string& source, bool take_themes) {
        const auto rels = relationships(source);
        for (const auto& relationship : rels.items()) {
            if (relationship.is_external || !relationship.target_exists) {
                continue;
            }
            const std::string& target = *relationship.resolved_target;
            // A target without a declared type becomes an empty string, which matches neither the
            // theme type nor a media prefix and is therefore ignored.
            const std::string type = content_type(target).value_or("");
            if (take_themes && relationship.kind == "theme" && type == THEME_TYPE) {
                themes.insert(target);
            } else if (media_type_fits(relationship.kind, type)) {
                media.insert(target);
            }
        }
    };
    for (const auto& source : sources) {
        scan(source, true);
    }
    // Themes can reference pictures of their own, so they are scanned once the set is complete.
    // With take_themes off, this pass cannot add to the set it is iterating over.
    for (const auto& theme : themes) {
        scan(theme, false);
    }
    m_theme_parts.assign(themes.begin(), themes.end());
    // media_bytes() searches this list by bisection, so the sorted order of the set must be kept.
    m_media_parts.assign(media.begin(), media.end());
}

} // namespace zedo::wps_presentation_scoring
