// Chart styles: the related chart-style parts, their structural fingerprint and the built-in style number.
#include <algorithm>

#include "base/hash.h"
#include "base/text.h"
#include "wps_spreadsheet_scoring/model/chart_model.h"
#include "wps_spreadsheet_scoring/package/reader.h"

namespace zedo::wps_spreadsheet_scoring {

using base::Map;
using base::Value;

namespace {

// One recognised style part. All three of family, id and hash must agree before `style_number` is
// reported, and the hash is compared as exact text, so it has to be spelled the way
// `base::sha256_hex` spells it.
struct FingerprintRow {
    const char* family;
    std::int64_t style_id;
    const char* sha256;
    std::int64_t style_number;
};

// The chart-style parts that WPS Office and Microsoft Excel write for these built-in styles.
constexpr FingerprintRow RELATED_CHART_UI_STYLES[] = {
    {"wps", 223, "94492d999512d8e74d935d8cb4034e6dd10354b0bd119c66eb46a2db5e87b2a1", 7},
    {"wps", 201, "1386f3fb1754074d3181e56c2722fa86c0adb928ef547e0159959a1617a8c841", 12},
    {"excel", 251, "9f2cee112ef44f0432e23495f1e04a70be09bb3ee6481fc7a5d64d13ceeb1a87", 1},
};

// Appends the text that gets hashed. A leaf `{ns}a` with id="5" and text " x " gives
// `({ns}a|id=5;|x|)`; children follow the last bar, each with its own bar and tail. The
// fingerprints above were taken over this exact layout, so changing a separator, the trimming or
// the order makes every row stop matching.
void structural_text(const Element& element, std::string& out)
{
    out += '(';
    out += element.tag();
    out += '|';
    std::vector<const formats::XmlAttribute*> attributes;
    for (const auto& attribute : element.attributes()) {
        attributes.push_back(&attribute);
    }
    // Sorts pointers rather than the attributes, which leaves the parsed document as it was.
    std::sort(attributes.begin(), attributes.end(), [](const auto* a, const auto* b) { return a->name < b->name; });
    for (const auto* attribute : attributes) {
        out += attribute->name;
        out += '=';
        out += attribute->value;
        out += ';';
    }
    out += '|';
    // Trimming keeps indentation and line breaks between elements out of the hash.
    out += base::strip(element.text());
    out += '|';
    for (const Element* item : element.children()) {
        structural_text(*item, out);
        out += '|';
        // A tail is the text after a child's end tag, so the parent writes it. The root's own tail
        // is therefore not part of the hash.
        out += base::strip(item->tail());
    }
    out += ')';
}

// The part of a relationship type after its last slash: "a/b/chartStyle" gives "chartStyle". Text
// without a slash comes back whole, and a type that is not text gives an empty string.
std::string last_segment(const Value& type)
{
    const std::string text = type.is_text() ? type.as_text() : std::string();
    const auto slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

// Builds the evidence for both outcomes of a related style, matched or not. `chart_style` must be
// a record made by `related_style_model`, not null, and `producer` one made by
// `document_producer`, because their fields are dereferenced without a check.
Value style_evidence(const Value& chart_style, const Value& producer, const char* kind, bool with_application)
{
    Map evidence;
    put(evidence, "kind", kind);
    put(evidence, "producer_family", *producer.get("family"));
    if (with_application) {
        put(evidence, "producer_application", *producer.get("application"));
    }
    put(evidence, "relationship_kind", *chart_style.get("relationship_kind"));
    put(evidence, "root_namespace", *chart_style.get("root_namespace"));
    put(evidence, "root_id", *chart_style.get("style_id"));
    put(evidence, "structural_sha256", *chart_style.get("structural_sha256"));
    return evidence;
}

} // namespace

std::string structural_sha256(const Element& root)
{
    std::string text;
    structural_text(root, text);
    return base::sha256_hex(text);
}

Value related_style_model(ModelContext& context, const Value& chart_rels, std::string_view relationship,
                          std::string_view root_name)
{
    std::vector<std::string> ids;
    for (const auto& entry : chart_rels.as_map()) {
        ids.push_back(entry.key.as_text());
    }
    // With several matching relationships the first id in text order wins, whatever the order in
    // the map. Text order puts "rId10" before "rId2".
    std::sort(ids.begin(), ids.end());
    const std::string wanted = base::to_lower(relationship);
    const Value* record = nullptr;
    for (const auto& id : ids) {
        const Value* candidate = chart_rels.get(id);
        // Just the last segment is compared, in lower case on both sides, so neither the address
        // in front of it nor its capitals matter.
        if (base::to_lower(last_segment(*candidate->get("type"))) == wanted) {
            record = candidate;
            break;
        }
    }
    if (record == nullptr) {
        // Having no such relationship is an ordinary case: `chart_style_record` takes the null as
        // a cue to use the legacy value.
        return Value();
    }
    if (record->get("is_external")->as_bool()) {
        throw XlsxPackageError("external chart style relationship is not supported: " +
                               record->get("target")->as_text());
    }
    const auto part = existing_target(record);
    // A relationship without an existing target and a part that yields no document both end in the
    // same error below.
    const auto document = part ? context.package.xml(*part) : std::nullopt;
    if (!document) {
        const Value* resolved = record->get("resolved_target");
        throw XlsxPackageError("chart style part is missing: " +
                               (resolved->is_text() ? resolved->as_text() : record->get("target")->as_text()));
    }
    const Element& root = document->root();
    // Tags carry their namespace in braces, so one comparison checks both the namespace and the
    // name, independent of the prefix in the file.
    const std::string expected = "{" + std::string(NS_CHART_STYLE) + "}" + std::string(root_name);
    if (root.tag() != expected) {
        throw XlsxPackageError("invalid chart style root in " + *part + ": expected " + expected + ", got " +
                               std::string(root.tag()));
    }
    const Value style_id = uint32_attribute(&root, "id");
    // A null id alone does not tell an absent attribute from an unreadable one. An absent id is
    // accepted and stays null; one that is present but does not parse as an unsigned 32-bit number
    // raises.
    if (root.attribute("id") && style_id.is_null()) {
        throw XlsxPackageError("invalid chart style id in " + *part + ": '" + std::string(*root.attribute("id")) + "'");
    }
    Value raw = raw_element(&root);
    Value names = Value::list();
    // Child names keep document order and repeats.
    for (const Element* item : root.children()) {
        names.append(item->local_name());
    }
    Map map;
    put(map, "relationship_id", *record->get("id"));
    put(map, "type", *record->get("type"));
    put(map, "part_name", *part);
    put(map, "target_exists", *record->get("target_exists"));
    put(map, "is_external", *record->get("is_external"));
    put(map, "raw_attributes", *record->get("raw_attributes"));
    put(map, "root_name", root.local_name());
    put(map, "root_namespace", root.namespace_uri());
    put(map, "style_id", style_id);
    put(map, "method", text_attribute(&root, "meth"));
    put(map, "part_raw_attributes", raw_attributes(&root));
    put(map, "child_names", std::move(names));
    put(map, "structural_sha256", structural_sha256(root));
    // Stored in lower case, which is the spelling `chart_style_record` compares with.
    put(map, "relationship_kind", base::to_lower(last_segment(*record->get("type"))));
    put(map, "raw", std::move(raw));
    return map;
}

Value chart_style_record(const Element& chart_space, const Value& chart_style, const Value& producer)
{
    // The caller may pass the `c:style` element itself instead of a chart space, so that is tested
    // before searching below it.
    const Element* legacy =
        is_element(chart_space, NS_C, "style") ? &chart_space : descendant(&chart_space, "style", NS_C);
    const Element* extended = nullptr;
    // The walk runs on to the end, so the null test is what keeps the first `style` element
    // outside the chart namespace.
    chart_space.walk([&](const Element& item) {
        if (extended == nullptr && item.local_name() == "style" && item.namespace_uri() != NS_C) {
            extended = &item;
        }
    });
    const Value legacy_value = uint32_attribute(legacy, "val");
    Map map;
    put(map, "raw_attributes", raw_attributes(legacy));
    put(map, "value", legacy_value);
    put(map, "fallback_value", legacy_value);
    put(map, "extended_value", text_attribute(extended, "val"));
    // Without a related part the legacy value is itself the number shown: `c:style` with val="7"
    // gives a `ui_index` of 7.
    if (chart_style.is_null()) {
        Map evidence;
        put(evidence, "kind", "builtin_chart_style");
        put(evidence, "legacy_value", legacy_value);
        put(map, "ui_index", legacy_value);
        put(map, "ui_index_evidence", std::move(evidence));
        return map;
    }
    const Value& family = *producer.get("family");
    const Value& id = *chart_style.get("style_id");
    const Value& sha = *chart_style.get("structural_sha256");
    // The integer test has to come before `as_int64` in the loop, which the `&&` there ensures. A
    // colour-style record fails on its relationship kind and so never matches a row.
    const bool recognisable = chart_style.get("relationship_kind")->as_text() == "chartstyle" &&
                              chart_style.get("root_name")->as_text() == "chartStyle" &&
                              chart_style.get("root_namespace")->as_text() == NS_CHART_STYLE && id.is_int();
    for (const FingerprintRow& row : RELATED_CHART_UI_STYLES) {
        // For instance, family "wps" with id 201 and the listed hash gives 12, while the same id
        // and hash under family "excel" match nothing.
        if (recognisable && family.as_text() == row.family && id.as_int64() == row.style_id &&
            sha.as_text() == row.sha256) {
            put(map, "ui_index", row.style_number);
            put(map, "ui_index_evidence", style_evidence(chart_style, producer, "related_style_fingerprint", true));
            return map;
        }
    }
    // An unmatched related part leaves the index null instead of falling back on the legacy value,
    // which stays readable under `value`.
    put(map, "ui_index", Value());
    put(map, "ui_index_evidence", style_evidence(chart_style, producer, "unmatched_related_style", false));
    return map;
}

Value document_producer(ModelContext& context)
{
    // The record is worked out once per context; later calls return a copy of the stored one.
    if (context.producer) {
        return *context.producer;
    }
    // These stay null when the package has no extended-properties relationship, and the family is
    // then "unknown".
    Value application;
    Value part_name;
    Value relationship_type;
    const Value root_rels = context.package.relationships(std::nullopt);
    for (const auto& entry : root_rels.as_map()) {
        const Value& type = *entry.value.get("type");
        if (!type.is_text() || !type.as_text().ends_with("/extended-properties")) {
            continue;
        }
        // Set before the part is opened, so the record still names the part when it cannot be
        // read.
        part_name = *entry.value.get("resolved_target");
        relationship_type = type;
        const auto part = existing_target(&entry.value);
        if (const auto document = part ? context.package.xml(*part) : std::nullopt) {
            document->root().walk([&](const Element& item) {
                // The first `Application` element counts, in whatever namespace it is.
                if (application.is_null() && item.local_name() == "Application") {
                    application = item.text();
                }
            });
        }
        // The search ends at the first relationship of this type, even if its part gave no
        // document.
        break;
    }
    const std::string lower = application.is_text() ? base::to_lower(application.as_text()) : std::string();
    Map map;
    // Looks for substrings in the lower-cased name, "wps" first: a name holding both texts counts
    // as "wps".
    put(map, "family",
        lower.find("wps") != std::string::npos               ? "wps"
        : lower.find("microsoft excel") != std::string::npos ? "excel"
                                                             : "unknown");
    put(map, "application", application);
    put(map, "part_name", part_name);
    put(map, "relationship_type", relationship_type);
    context.producer = Value(std::move(map));
    return *context.producer;
}

} // namespace zedo::wps_spreadsheet_scoring
