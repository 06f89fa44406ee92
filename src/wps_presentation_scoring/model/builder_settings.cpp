/*
 * Builds the settings node from the presentation part and the property parts related to it.
 * build_settings reads sizes and custom shows first, then opens the presentation, view and print
 * property parts and hands each to read_settings_part. The map from show id to show name, filled
 * by custom_shows, lets the show properties name the selected show. Slide numbers come from
 * m_slide_indexes, so the slides must be indexed before this runs.
 */
#include "wps_presentation_scoring/model/builder.h"
#include "wps_presentation_scoring/model/xml_access.h"

namespace zedo::wps_presentation_scoring {

using xml::Ns;

namespace {

void read_show_properties(ModelNode& settings, const XmlElement& root, const std::map<std::string, std::string>& shows)
{
    const XmlElement* show = xml::descendant(&root, Ns::p, "showPr");
    // Without show properties the fields keep the state that make_node gave them, instead of being
    // set to false.
    if (show == nullptr) {
        return;
    }
    settings.set("loop", xml::read_bool(show, "loop"));
    settings.set("show_narration", xml::read_bool(show, "showNarration"));
    settings.set("use_timings", xml::read_bool(show, "useTimings"));
    if (const XmlElement* range = xml::child(show, Ns::p, "sldRg")) {
        settings.set("show_range", base::Value::list({xml::whole(range, "st"), xml::whole(range, "end")}));
    }
    // The property part stores only the show's id; the name comes from the map. An id that matches
    // no show gives null.
    if (const auto id = xml::attr(xml::child(show, Ns::p, "custShow"), "id")) {
        const auto found = shows.find(std::string(*id));
        settings.set("selected_custom_show", found == shows.end() ? base::Value() : base::Value(found->second));
    }
    // The first type found wins, in this order, so kiosk takes precedence if several are present.
    for (const char* type : {"kiosk", "present", "browse"}) {
        if (xml::child(show, Ns::p, type) != nullptr) {
            settings.set("show_type", type);
            break;
        }
    }
}

// Presentation, view and print properties; no other related part is opened.
void read_settings_part(ModelNode& settings, const std::string& kind, const XmlElement& top,
                        const std::map<std::string, std::string>& shows)
{
    if (kind == "presProps") {
        read_show_properties(settings, top, shows);
    } else if (kind == "viewProps") {
        settings.set("last_view", xml::text_attr(&top, "lastView"));
        settings.set("show_comments", xml::read_bool(&top, "showComments"));
    } else {
        settings.set("print_what", xml::text_attr(&top, "printWhat"));
        settings.set("color_mode", xml::text_attr(&top, "colorMode"));
        settings.set("frame_slides", xml::read_bool(&top, "frameSlides"));
    }
}

} // namespace

base::Value ModelBuilder::custom_shows(const XmlElement& root, const PptxRelationships& rels,
                                       std::map<std::string, std::string>& names) const
{
    base::Value shows = base::Value::list();
    for (const auto* show : xml::children(xml::child(&root, Ns::p, "custShowLst"), Ns::p, "custShow")) {
        base::Value indices = base::Value::list();
        for (const auto* slide : xml::children(xml::child(show, Ns::p, "sldLst"), Ns::p, "sld")) {
            // A show names its slides by relationship id, so each entry goes from id to part name
            // to slide number. Entries resolving to slides 3, 1 and 3 give [3, 1, 3], with order
            // and repeats kept.
            const PptxRelationship* relationship = lookup(rels, xml::relationship_id(slide, "id"));
            const auto found = relationship && relationship->resolved_target
                                   ? m_slide_indexes.find(*relationship->resolved_target)
                                   : m_slide_indexes.end();
            // A slide that cannot be resolved is left out, so the list may be shorter than the
            // show.
            if (found != m_slide_indexes.end()) {
                indices.append(base::Value(found->second));
            }
        }
        base::Map entry;
        entry.set("name", xml::text_attr(show, "name"));
        entry.set("slide_indices", indices);
        shows.append(base::Value(std::move(entry)));
        // A show without an id stays in the list but cannot be selected. A missing name is stored
        // here as an empty string, and if ids repeat the later show wins.
        if (const auto id = show->attribute("id")) {
            names[std::string(*id)] = std::string(show->attribute("name").value_or(""));
        }
    }
    return shows;
}

NodePtr ModelBuilder::build_settings()
{
    NodePtr settings = make_node("PresentationSettingsModel");
    const std::string& part = m_package.presentation_part();
    const auto document = m_package.read_xml(part);
    const XmlElement& root = document->root();
    const auto rels = m_package.relationships(part);
    const XmlElement* size = xml::child(&root, Ns::p, "sldSz");
    // Sizes are kept in the file's own unit, EMU, with 914400 to the inch: a width of 9144000 is
    // 10 inches.
    settings->set("slide_width", xml::whole(size, "cx"));
    settings->set("slide_height", xml::whole(size, "cy"));
    settings->set("slide_size_type", xml::text_attr(size, "type"));
    const XmlElement* notes = xml::child(&root, Ns::p, "notesSz");
    settings->set("notes_width", xml::whole(notes, "cx"));
    settings->set("notes_height", xml::whole(notes, "cy"));
    std::map<std::string, std::string> shows;
    // Must come before the relationship loop, which needs the filled shows map when it reaches the
    // presentation properties.
    settings->set("custom_shows", custom_shows(root, rels, shows));
    for (const auto& relationship : rels.items()) {
        // Checked before resolved_target is used below, so only parts that exist in the package
        // are opened.
        if (relationship.is_external || !relationship.target_exists) {
            continue;
        }
        const std::string& kind = relationship.kind;
        if (kind != "presProps" && kind != "viewProps" && kind != "printSettings") {
            continue;
        }
        const auto properties = m_package.read_xml(*relationship.resolved_target);
        // A property part that cannot be read is passed over, and the other parts still contribute
        // their settings.
        if (!properties) {
            continue;
        }
        read_settings_part(*settings, kind, properties->root(), shows);
    }
    return settings;
}

} // namespace zedo::wps_presentation_scoring
