// The package graph of an xlsx file: content types, relationship parts and the checks that tie the workbook,
// its worksheets and its core parts together.
#include <algorithm>

#include "base/text.h"
#include "formats/xml_tree.h"
#include "wps_spreadsheet_scoring/package/model_xml.h"
#include "wps_spreadsheet_scoring/package/namespaces.h"
#include "wps_spreadsheet_scoring/package/reader.h"

namespace zedo::wps_spreadsheet_scoring {

namespace {

using base::Value;
using formats::XmlElement;

// Accepted content types by relationship kind. Entries are in lower case because
// load_content_types lowers the types it stores, so a mixed-case entry here would match nothing.
// Lookups use at(), so a kind passed to require_core needs an entry in this table.
const std::map<std::string, std::vector<std::string>, std::less<>>& kind_content_types()
{
    static const std::map<std::string, std::vector<std::string>, std::less<>> table = {
        {"officeDocument",
         {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml",
          "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml",
          "application/vnd.ms-excel.sheet.macroenabled.main+xml",
          "application/vnd.ms-excel.template.macroenabled.main+xml"}},
        {"worksheet", {"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"}},
        {"styles", {"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"}},
        {"sharedStrings", {"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedstrings+xml"}},
        {"theme", {"application/vnd.openxmlformats-officedocument.theme+xml"}},
        {"pivotCacheDefinition",
         {"application/vnd.openxmlformats-officedocument.spreadsheetml.pivotcachedefinition+xml"}},
    };
    return table;
}

// Accepts either URI of a namespace. The test is made per element, so one part may mix the
// transitional and strict forms.
bool in_namespace(const XmlElement& element, std::string_view transitional, std::string_view strict)
{
    return element.namespace_uri() == transitional || element.namespace_uri() == strict;
}

std::string lower(std::string_view text)
{
    return base::to_lower(text);
}

// Expects a record built by relationships(), which sets "type" even when the attribute is absent,
// so the dereference holds. An empty result compares unequal to any kind name, which lets callers
// compare it directly.
std::optional<std::string> kind_of(const Value& record)
{
    return XlsxPackage::relationship_type_kind(*record.get("type"));
}

} // namespace

// Default entries go to a table keyed by lower-case extension, Override entries to one keyed by
// part name with its case kept. An unknown element or a malformed or repeated entry throws instead
// of being skipped.
void XlsxPackage::load_content_types()
{
    const formats::XmlDocument document = *xml("[Content_Types].xml");
    const XmlElement& root = document.root();
    if (root.local_name() != "Types" || !in_namespace(root, NS_CONTENT_TYPES, NS_CONTENT_TYPES_STRICT)) {
        throw XlsxPackageError("invalid [Content_Types].xml root element");
    }
    for (const XmlElement* child : root.children()) {
        const bool known = child->local_name() == "Default" || child->local_name() == "Override";
        if (!known || !in_namespace(*child, NS_CONTENT_TYPES, NS_CONTENT_TYPES_STRICT)) {
            throw XlsxPackageError("invalid [Content_Types].xml element");
        }
        const auto type = attribute_string(child, "ContentType");
        if (!type.has_value() || type->empty()) {
            throw XlsxPackageError("invalid [Content_Types].xml content type");
        }
        if (child->local_name() == "Default") {
            const auto extension = attribute_string(child, "Extension");
            const std::string key = extension.has_value() ? lower(*extension) : std::string();
            // An absent Extension arrives as an empty key and is refused with it. Keys are lowered
            // first, so "XML" after "xml" counts as a repeat.
            if (key.empty() || key.find('/') != std::string::npos || m_default_types.contains(key)) {
                throw XlsxPackageError("invalid [Content_Types].xml default");
            }
            m_default_types.emplace(key, lower(*type));
            continue;
        }
        const auto part = attribute_string(child, "PartName");
        if (!part.has_value() || part->empty() || part->front() != '/') {
            throw XlsxPackageError("invalid [Content_Types].xml override");
        }
        // The required leading slash is cut before the name is checked and stored:
        // "/xl/workbook.xml" becomes "xl/workbook.xml".
        const std::string name = part->substr(1);
        try {
            check_member_name(name, false);
        } catch (const XlsxPackageError&) {
            // Replaces the message of the name check, so a bad name reads the same as a missing
            // one.
            throw XlsxPackageError("invalid [Content_Types].xml override");
        }
        // emplace keeps an existing entry and reports false, which is how a second override of one
        // part is caught.
        if (!m_override_types.emplace(name, lower(*type)).second) {
            throw XlsxPackageError("duplicate [Content_Types].xml override: " + name);
        }
    }
}

// Maps each relationship Id to a record of its attributes and resolved target. Without a part name
// it reads the root relationships. An absent relationships part gives an empty map, so a caller
// that needs the part must test for it, as validate_graph does.
base::Value XlsxPackage::relationships(std::optional<std::string_view> part_name) const
{
    const std::string rels_name = relationships_part_name(part_name.value_or(""));
    base::Map records;
    const auto document = m_xml_bytes.contains(rels_name) ? xml(rels_name) : std::nullopt;
    if (!document) {
        return records;
    }
    const XmlElement& root = document->root();
    if (root.local_name() != "Relationships" || !in_namespace(root, NS_PACKAGE_REL, NS_PACKAGE_REL_STRICT)) {
        throw XlsxPackageError("invalid relationships root in " + rels_name);
    }
    const std::string folder = part_folder(part_name.value_or(""));
    for (const XmlElement* child : root.children()) {
        if (child->local_name() != "Relationship" || !in_namespace(*child, NS_PACKAGE_REL, NS_PACKAGE_REL_STRICT)) {
            throw XlsxPackageError("invalid relationship element in " + rels_name);
        }
        const auto id = attribute_string(child, "Id");
        // Ids are the keys of the result, so a repeated one could not have a record of its own.
        if (!id.has_value() || id->empty() || records.contains(*id)) {
            throw XlsxPackageError("invalid relationship id in " + rels_name);
        }
        const auto mode = attribute_string(child, "TargetMode");
        // An absent TargetMode means internal. The record keeps this spelling beside the
        // lower-case form, and the decisions below use the latter, so "EXTERNAL" is external.
        const std::string target_mode = mode.has_value() ? *mode : "Internal";
        const std::string normalized = lower(target_mode);
        if (normalized != "internal" && normalized != "external") {
            throw XlsxPackageError("invalid relationship target mode in " + rels_name);
        }
        const auto type = attribute_string(child, "Type");
        const auto target_attr = attribute_string(child, "Target");
        const std::string target = target_attr.has_value() ? *target_attr : std::string();
        const bool external = normalized == "external";
        // Stays null for an external target, which makes target_exists false and resolved_target
        // null in the record.
        Value resolved;
        // A ValueError from either branch is thrown again with the relationships part and the
        // target in its message.
        try {
            if (external) {
                if (target.empty() || target.find('\0') != std::string::npos || !has_uri_scheme(target)) {
                    throw base::ValueError("external relationship target must be an absolute URI");
                }
            } else {
                resolved = resolve_internal_target(target, folder);
            }
        } catch (const base::ValueError& error) {
            throw XlsxPackageError("invalid relationship target in " + rels_name + ": " + printed(target) + ": " +
                                   error.what());
        }
        base::Map record;
        record.set("id", *id);
        record.set("type", type.has_value() ? *type : std::string());
        record.set("target", target);
        record.set("target_mode", target_mode);
        record.set("target_mode_normalized", normalized);
        record.set("is_external", external);
        // Must come before the next line, which moves resolved away. The text test keeps as_text()
        // from being called on the null of an external target.
        record.set("target_exists", resolved.is_text() && m_part_names.contains(resolved.as_text()));
        record.set("resolved_target", std::move(resolved));
        record.set("raw_attributes", raw_attributes(child));
        // Null marks a root relationship, which has no source part.
        record.set("source_part_name", part_name ? Value(*part_name) : Value());
        records.set(*id, std::move(record));
    }
    return records;
}

namespace {

// Checks that a workbook relationship is an internal relationship of the kind with a target of its content type.
void require_core(const XlsxPackage& package, const Value& relationships, const std::string& kind,
                  const std::string& id)
{
    const Value* record = relationships.get(id);
    if (record == nullptr) {
        throw XlsxPackageError(kind + " relationship is missing: " + id);
    }
    // A type without a known kind gives an empty optional, which differs from the kind and so
    // fails here as well.
    if (kind_of(*record) != kind) {
        throw XlsxPackageError(kind + " relationship has wrong type: " + id);
    }
    // Tested before target_exists, which is false for an external record and would report it as a
    // missing target.
    if (record->get("is_external")->as_bool()) {
        throw XlsxPackageError(kind + " relationship cannot be external: " + id);
    }
    if (!record->get("target_exists")->as_bool()) {
        throw XlsxPackageError(kind + " relationship target is missing: " + id);
    }
    // A true target_exists implies that resolved_target is text, so this read depends on the check
    // above it.
    const std::string part = record->get("resolved_target")->as_text();
    const auto type = package.content_type(part);
    const auto& accepted = kind_content_types().at(kind);
    if (!type || std::find(accepted.begin(), accepted.end(), *type) == accepted.end()) {
        throw XlsxPackageError(kind + " relationship target has wrong content type: " + part);
    }
}

// Compares the part of the name after the last brace, so "{uri}id" and a plain "id" both match in
// whatever namespace, while "sheetId" does not. The first match in attribute order wins.
std::optional<std::string> id_attribute(const XmlElement& element)
{
    for (const auto& attribute : element.attributes()) {
        const std::string_view name = attribute.name;
        const auto brace = name.rfind('}');
        if ((brace == std::string_view::npos ? name : name.substr(brace + 1)) == "id") {
            return std::string(attribute.value);
        }
    }
    return std::nullopt;
}

// Every referencing child of `container/child_name` must name a distinct core relationship of the kind.
std::set<std::string> check_references(const XlsxPackage& package, const XmlElement& root, const Value& rels,
                                       std::string_view container, std::string_view child_name, const std::string& kind)
{
    // One set spans all containers of the name, so an id repeated in a second list is caught too.
    // Without containers or entries it stays empty, which is no error here.
    std::set<std::string> used;
    for (const XmlElement* list : children(&root, container)) {
        for (const XmlElement* entry : children(list, child_name)) {
            const auto id = id_attribute(*entry);
            if (!id.has_value() || !used.insert(*id).second) {
                throw XlsxPackageError(kind + " relationship is missing or duplicated");
            }
            require_core(package, rels, kind, *id);
        }
    }
    return used;
}

} // namespace

// Works from the package root inwards: the officeDocument relationship, the workbook part, then
// the workbook's own relationships. The first check that fails throws.
void XlsxPackage::validate_graph()
{
    const Value root_rels = relationships(std::nullopt);
    // Points into root_rels, which lives until the function returns.
    const Value* office = nullptr;
    int office_count = 0;
    for (const auto& entry : root_rels.as_map()) {
        if (kind_of(entry.value) == "officeDocument") {
            office = &entry.value;
            ++office_count;
        }
    }
    // External records are counted too, so an external one beside an internal one fails here. Past
    // this check office is not null.
    if (office_count != 1) {
        throw XlsxPackageError("root relationships must contain exactly one internal officeDocument relationship");
    }
    if (office->get("is_external")->as_bool()) {
        throw XlsxPackageError("root officeDocument relationship cannot be external");
    }
    if (!office->get("target_exists")->as_bool()) {
        throw XlsxPackageError("root officeDocument relationship target is missing");
    }
    const std::string workbook = office->get("resolved_target")->as_text();
    const auto type = content_type(workbook);
    const auto& workbook_types = kind_content_types().at("officeDocument");
    if (!type || std::find(workbook_types.begin(), workbook_types.end(), *type) == workbook_types.end()) {
        throw XlsxPackageError("workbook part has wrong content type: " + workbook);
    }
    const formats::XmlDocument document = *xml(workbook);
    if (!is_element(document.root(), NS_MAIN, "workbook")) {
        throw XlsxPackageError("workbook part has invalid root element: " + workbook);
    }
    const std::string workbook_rels = relationships_part_name(workbook);
    // relationships() returns an empty map for an absent part, so absence has to be tested
    // separately.
    if (!m_xml_bytes.contains(workbook_rels)) {
        throw XlsxPackageError("workbook relationships part is missing: " + workbook_rels);
    }
    const Value rels = relationships(workbook);
    const auto used = check_references(*this, document.root(), rels, "sheets", "sheet", "worksheet");
    std::vector<std::string> unreferenced;
    for (const auto& entry : rels.as_map()) {
        // check_references went from sheet entries to relationships; this goes the other way and
        // finds worksheet relationships that no entry names.
        if (kind_of(entry.value) == "worksheet" && !used.contains(entry.key.as_text())) {
            unreferenced.push_back(entry.key.as_text());
        }
    }
    if (!unreferenced.empty()) {
        // Sorting makes the reported id independent of the map's order. It compares text, so of
        // rId2 and rId10 the message names rId10.
        std::sort(unreferenced.begin(), unreferenced.end());
        throw XlsxPackageError("worksheet relationship is not referenced: " + unreferenced.front());
    }
    // The returned ids are dropped: unlike a worksheet, a pivot cache relationship that no entry
    // names is accepted if it passes the loop further down.
    check_references(*this, document.root(), rels, "pivotCaches", "pivotCache", "pivotCacheDefinition");
    // These kinds are optional but may occur once at most. The target is checked after the scan,
    // so a duplicate is reported ahead of a bad target.
    for (const char* kind : {"styles", "sharedStrings", "theme"}) {
        std::optional<std::string> found;
        for (const auto& entry : rels.as_map()) {
            if (kind_of(entry.value) == kind) {
                if (found) {
                    throw XlsxPackageError(std::string(kind) + " relationship is duplicated");
                }
                found = entry.key.as_text();
            }
        }
        if (found) {
            require_core(*this, rels, kind, *found);
        }
    }
    // Reaches the pivot cache relationships that the workbook does not reference; the referenced
    // ones are checked a second time.
    for (const auto& entry : rels.as_map()) {
        if (kind_of(entry.value) == "pivotCacheDefinition") {
            require_core(*this, rels, "pivotCacheDefinition", entry.key.as_text());
        }
    }
    // Stored last, so a failed check leaves both members as they were.
    m_workbook_part_name = workbook;
    m_workbook_relationships = rels;
}

} // namespace zedo::wps_spreadsheet_scoring
