// Drawings of a sheet: anchors, the images and the charts they hold.
#include "base/numbers.h"
#include "wps_spreadsheet_scoring/model/builders.h"
#include "wps_spreadsheet_scoring/model/chart_model.h"
#include "wps_spreadsheet_scoring/package/numeric_text.h"
#include "wps_spreadsheet_scoring/package/reader.h"

namespace zedo::wps_spreadsheet_scoring {

using base::Map;
using base::Value;

namespace {

// A null record means the element is absent, whereas a null under a child's name means that its
// text could not be read.
Value position_model(const Element* position)
{
    if (position == nullptr) {
        return Value();
    }
    Map map;
    for (const Element* item : position->children()) {
        const std::string_view name = item->local_name();
        // Column and row are cell indexes and must fit an unsigned 32-bit number. Other children,
        // such as the offsets, go through the general integer parser, and empty text becomes null
        // without reaching it.
        if (name == "col" || name == "row") {
            const auto parsed = base::parse_uint32(item->text());
            map.set(Value(name), parsed ? Value(static_cast<std::int64_t>(*parsed)) : Value());
        } else {
            auto parsed = item->text().empty() ? std::nullopt : parse_integer_text(item->text());
            map.set(Value(name), parsed ? Value(std::move(*parsed)) : Value());
        }
    }
    put(map, "raw_attributes", raw_attributes(position));
    return map;
}

// Positions and extent are looked up as direct children, while `cNvPr` sits deeper, inside the
// anchored object. Which positions exist depends on the kind: a `oneCellAnchor` has no `to`, for
// example, so that field is null.
Value anchor_model(const Element& anchor)
{
    const Element* properties = descendant(&anchor, "cNvPr", NS_XDR);
    Map map;
    put(map, "kind", anchor.local_name());
    put(map, "raw_attributes", raw_attributes(&anchor));
    put(map, "from", position_model(child(&anchor, "from", NS_XDR)));
    put(map, "to", position_model(child(&anchor, "to", NS_XDR)));
    put(map, "extent", raw_attributes(child(&anchor, "ext", NS_XDR)));
    put(map, "name", text_attribute(properties, "name"));
    put(map, "id", uint32_attribute(properties, "id"));
    put(map, "raw", raw_element(&anchor));
    return map;
}

std::vector<const Element*> all_below(const Element& element, std::string_view local, std::string_view ns)
{
    std::vector<const Element*> found;
    element.walk([&](const Element& item) {
        // The walk also visits the element it starts from, which is left out here. The pointers
        // refer into the parsed document and must not outlive it.
        if (&item != &element && is_element(item, ns, local)) {
            found.push_back(&item);
        }
    });
    return found;
}

Value image_model(const Element& blip, const Value& drawing_rels, const Value& anchor)
{
    const Value id = text_attribute(&blip, rel_embed());
    // A blip without an embed id, or with an id the drawing does not define, still gets a record:
    // its part name is null and `target_exists` is false.
    const Value* record = id.is_text() ? drawing_rels.get(id.as_text()) : nullptr;
    Map map;
    put(map, "relationship_id", id);
    put(map, "part_name", record != nullptr ? *record->get("resolved_target") : Value());
    put(map, "target_exists", record != nullptr ? *record->get("target_exists") : Value(false));
    put(map, "anchor", anchor);
    put(map, "raw_attributes", raw_attributes(&blip));
    return map;
}

} // namespace

// Appends one entry to `drawings` for each id, in the order given. `images` and `charts` are flat
// lists over all the drawings, and their records are tied to a place on the sheet by the anchor
// copied into them.
void build_drawings(ModelContext& context, const std::vector<std::string>& ids, const Value& sheet_rels,
                    Value& drawings, Value& charts, Value& images)
{
    for (const std::string& id : ids) {
        const Value* record = sheet_rels.get(id);
        const auto part = existing_target(record);
        const auto document = part ? context.package.xml(*part) : std::nullopt;
        // An id without a relationship, a missing target and a part without a document are all
        // recorded as a missing part, and the remaining drawings are still read.
        if (!document) {
            const Value* resolved = record != nullptr ? record->get("resolved_target") : nullptr;
            drawings.append(missing_part(id, resolved != nullptr ? *resolved : Value()));
            continue;
        }
        const Element& root = document->root();
        // Ids inside a drawing refer to the drawing's own relationships, not to those of the
        // sheet, where the same id can mean another part.
        const Value drawing_rels = context.package.relationships(*part);
        Value anchors = Value::list();
        for (const Element* anchor : root.children()) {
            // The suffix takes in `twoCellAnchor`, `oneCellAnchor` and `absoluteAnchor`.
            if (!anchor->local_name().ends_with("Anchor")) {
                continue;
            }
            const Value anchor_record = anchor_model(*anchor);
            // One anchor can hold several pictures or charts, for instance in a group; they all
            // get the same anchor record.
            for (const Element* blip : all_below(*anchor, "blip", NS_A)) {
                images.append(image_model(*blip, drawing_rels, anchor_record));
            }
            for (const Element* chart : all_below(*anchor, "chart", NS_C)) {
                charts.append(chart_model(context, *chart, drawing_rels, anchor_record));
            }
            anchors.append(anchor_record);
        }
        Map map;
        put(map, "relationship_id", id);
        put(map, "part_name", *part);
        put(map, "raw_attributes", raw_attributes(&root));
        put(map, "relationships", drawing_rels);
        put(map, "anchors", std::move(anchors));
        drawings.append(std::move(map));
    }
}

} // namespace zedo::wps_spreadsheet_scoring
