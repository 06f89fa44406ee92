// The top of the workbook model: workbook block, sheet list, shared strings, defined names and theme.
#include "wps_spreadsheet_scoring/model/workbook_model.h"

#include <cctype>
#include <future>
#include <optional>
#include <set>

#include "base/text.h"
#include "wps_spreadsheet_scoring/formulas/normalise.h"
#include "wps_spreadsheet_scoring/model/builders.h"
#include "wps_spreadsheet_scoring/model/cell_source.h"
#include "wps_spreadsheet_scoring/package/reader.h"

namespace zedo::wps_spreadsheet_scoring {

namespace {

using base::Map;
using base::Value;

// Joins, in walk order, the text of the "t" elements at any depth below the element. The element
// itself is left out, so calling this on a "t" counts only what is nested in it.
std::string all_text_below(const Element& element)
{
    std::string text;
    element.walk([&](const Element& item) {
        if (&item != &element && is_element(item, NS_MAIN, "t")) {
            text += item.text();
        }
    });
    return text;
}

// Reads the texts of the first shared-strings part into the context; returns that part's name when it exists.
std::optional<std::string> read_shared_strings(ModelContext& context, const Value& rels)
{
    for (const auto& entry : rels.as_map()) {
        // The first relationship of this kind decides: if its part cannot be read, the function
        // gives up below rather than trying a later one.
        if (XlsxPackage::relationship_type_kind(*entry.value.get("type")) != "sharedStrings") {
            continue;
        }
        const auto part = existing_target(&entry.value);
        // When the package already holds the texts of this part, they are taken over and the XML
        // is not parsed here. Otherwise the loop further down builds the list from the items.
        if (const Value* texts = part ? context.package.shared_string_texts(*part) : nullptr) {
            context.shared_strings = *texts;
            return part;
        }
        const auto document = part ? context.package.xml(*part) : std::nullopt;
        if (!document) {
            return std::nullopt;
        }
        for (const Element* si : children(&document->root(), "si")) {
            // Cells refer to a shared string by its position, so an item without text must still
            // add an entry; skipping it would shift the strings after it.
            context.shared_strings.append(*rich_text(si).get("text"));
        }
        return part;
    }
    return std::nullopt;
}

// The records of the shared strings, one per item.
Value shared_string_items(const Element& root)
{
    Value items = Value::list();
    std::int64_t index = 0;
    for (const Element* si : children(&root, "si")) {
        Value rich = rich_text(si);
        Map item;
        // The zero-based position, matching the index that cells use and the order of
        // context.shared_strings.
        put(item, "index", index++);
        put(item, "text", *rich.get("text"));
        put(item, "runs", *rich.get("runs"));
        put(item, "raw_attributes", raw_attributes(si));
        items.append(std::move(item));
    }
    return items;
}

// Lists the defined names with their text as written. The print names among them are not
// normalised here; apply_print_names does that on the sheets' own copies.
Value defined_names(const Element& workbook)
{
    Value list = Value::list();
    for (const Element* names : children(&workbook, "definedNames")) {
        for (const Element* name : children(names, "definedName")) {
            Map map;
            put(map, "raw_attributes", raw_attributes(name));
            put(map, "name", text_attribute(name, "name"));
            // For a name that belongs to one sheet, this is the zero-based position in the
            // workbook's sheet list, not the sheetId attribute. apply_print_names uses it as an
            // index.
            put(map, "local_sheet_id", uint32_attribute(name, "localSheetId"));
            put(map, "hidden", bool_attribute(name, "hidden", false));
            put(map, "function", bool_attribute(name, "function", false));
            put(map, "value", name->text());
            list.append(std::move(map));
        }
    }
    return list;
}

// One end of a print range with "$" before its column and row: "A1" and "$A$1" are the same cell, "2" and "$2"
// the same row, since a print range never moves. Anything else stays as written.
std::optional<std::string> absolute_end(std::string_view end)
{
    std::string letters;
    std::string digits;
    std::size_t i = 0;
    const auto skip_dollar = [&] {
        if (i < end.size() && end[i] == '$') {
            ++i;
        }
    };
    skip_dollar();
    while (i < end.size() && std::isalpha(static_cast<unsigned char>(end[i])) != 0) {
        letters += end[i++];
    }
    skip_dollar();
    while (i < end.size() && std::isdigit(static_cast<unsigned char>(end[i])) != 0) {
        digits += end[i++];
    }
    // Rejects leftover characters, an end with neither column nor row, and more than three
    // letters, since columns stop at XFD. "A1B" fails by the first test and "Sales1" by the last,
    // so a name is not taken for a cell.
    if (i != end.size() || (letters.empty() && digits.empty()) || letters.size() > 3) {
        return std::nullopt;
    }
    // A part that was absent stays absent: "B7" gives "$B$7", "B" gives "$B" and "7" gives "$7".
    return (letters.empty() ? "" : "$" + letters) + (digits.empty() ? "" : "$" + digits);
}

// A print area or print titles text with every reference absolute ("'期评成绩'!2:2" as one program writes
// print titles is "期评成绩!$2:$2" for another); a text that is not a list of sheet references stays as it is.
std::string absolute_print_ranges(const std::string& text)
{
    std::string out;
    std::size_t start = 0;
    bool quoted = false;
    // Runs one step past the last character so that the final reference, which no comma follows,
    // is handled like the others. "Sheet1!A1:B2,Sheet1!D4" is cut at position 12 and again at the
    // end, giving "Sheet1!$A$1:$B$2,Sheet1!$D$4".
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] == '\'') {
            // A comma inside a quoted sheet name must not split the list. An apostrophe in such a
            // name is written twice, which flips the flag twice and leaves it as it was.
            quoted = !quoted;
        }
        if (i < text.size() && (quoted || text[i] != ',')) {
            continue;
        }
        const std::string_view part = std::string_view(text).substr(start, i - start);
        // The last "!" is the separator, because a quoted sheet name may contain one itself.
        const std::size_t bang = part.rfind('!');
        if (bang == std::string_view::npos) {
            // Returns the whole input, dropping what was already gathered in out, so a text is
            // never half converted. An empty text also leaves here.
            return text;
        }
        std::string range;
        std::size_t from = bang + 1;
        // Handles the ends between colons one by one: "2:2" passes "2" twice and becomes "$2:$2",
        // while a single cell leaves after the first round.
        while (true) {
            const std::size_t colon = part.find(':', from);
            const auto end =
                absolute_end(part.substr(from, colon == std::string_view::npos ? part.npos : colon - from));
            if (!end) {
                return text;
            }
            range += *end;
            if (colon == std::string_view::npos) {
                break;
            }
            range += ':';
            from = colon + 1;
        }
        out.append(out.empty() ? "" : ",").append(part.substr(0, bang + 1)).append(range);
        start = i + 1;
    }
    return out;
}

// Copies the print area and print titles from the defined names into the records of the sheets
// they belong to, in a uniform spelling so that files from different programs compare equal. The
// names list itself is left unchanged.
void apply_print_names(const Value& names, const Value& sheet_names, Map& sheets)
{
    for (const Value& name : names.items()) {
        const Value& index = *name.get("local_sheet_id");
        const Value& text = *name.get("name");
        // Names that belong to the whole workbook have no sheet index and are passed over, as is
        // an index beyond the sheet list: with two sheets, 0 and 1 are accepted.
        if (!index.is_int() || !text.is_text() || index.as_int64() >= static_cast<std::int64_t>(sheet_names.size())) {
            continue;
        }
        const char* key = text.as_text() == "_xlnm.Print_Area"     ? "print_area"
                          : text.as_text() == "_xlnm.Print_Titles" ? "print_titles"
                                                                   : nullptr;
        if (key != nullptr) {
            // The lookup relies on sheets having an entry for each name in sheet_names; the
            // constructor fills both in the same loop.
            Value* sheet = sheets.find(sheet_names.items()[static_cast<std::size_t>(index.as_int64())].as_text());
            // One program quotes every sheet name ('Sheet1'!$A$1:$E$10), another only those that need it.
            const Value& value = *name.get("value");
            sheet->as_map().set(key, value.is_text()
                                         ? Value(absolute_print_ranges(unquote_plain_sheet_names(value.as_text())))
                                         : value);
        }
    }
}

// Models the first theme part that can be read. Unlike read_shared_strings, it goes on to the next
// relationship when a part is unreadable. An empty map means that there was none, which the
// constructor tests for.
Value theme_model(ModelContext& context, const Value& rels)
{
    for (const auto& entry : rels.as_map()) {
        const Value* type = entry.value.get("type");
        // Only the end of the type is compared, so the transitional and the strict form of the
        // relationship type both match.
        if (!type->is_text() || !type->as_text().ends_with("/theme")) {
            continue;
        }
        const auto part = existing_target(&entry.value);
        const auto document = part ? context.package.xml(*part) : std::nullopt;
        if (!document) {
            continue;
        }
        const Element& root = document->root();
        Map colors;
        const Element* scheme = child(child(&root, "themeElements", NS_A), "clrScheme", NS_A);
        for (const Element* color : scheme != nullptr ? scheme->children() : std::vector<Element*>{}) {
            // A colour slot such as accent1 wraps the element that holds the actual colour, so the
            // attributes come from its first child. A slot without children gives its own
            // attributes.
            const Element* first = color->children().empty() ? color : color->children().front();
            colors.set(Value(color->local_name()), raw_attributes(first));
        }
        Map map;
        put(map, "part_name", *part);
        put(map, "raw_attributes", raw_attributes(&root));
        put(map, "colors", std::move(colors));
        return map;
    }
    return Map();
}

Value workbook_block(const std::string& part, const Element& workbook)
{
    const Element* properties = child(&workbook, "workbookPr");
    Map map;
    put(map, "part_name", part);
    put(map, "raw_attributes", raw_attributes(&workbook));
    put(map, "properties", raw_attributes(properties));
    // False, the fallback, means the 1900 date system. The constructor copies this flag into the
    // context, since the same serial number stands for another day in the 1904 system.
    put(map, "date_1904", bool_attribute(properties, "date1904", false));
    return map;
}

} // namespace

std::string rich_text_plain(const Element* element)
{
    return element == nullptr ? std::string() : rich_text(element).get("text")->as_text();
}

// Gives the joined text and the formatted runs of a string item. Only direct "t" and "r" children
// count, so phonetic text beside them is skipped: runs "ab" and "c" with a phonetic "x" give the
// text "abc" and two runs. A null element gives an empty text and no runs.
Value rich_text(const Element* element)
{
    std::string text;
    Value runs = Value::list();
    // Records that a text element or run was present, not that it had characters. A deliberately
    // empty "t" therefore keeps the text empty and does not set off the search below.
    bool direct = false;
    for (const Element* item : element != nullptr ? element->children() : std::vector<Element*>{}) {
        if (is_element(*item, NS_MAIN, "t")) {
            text += item->text();
            direct = true;
        } else if (is_element(*item, NS_MAIN, "r")) {
            const std::string run_text = all_text_below(*item);
            Map run;
            put(run, "text", run_text);
            put(run, "raw_attributes", raw_attributes(item));
            put(run, "properties", raw_element(child(item, "rPr")));
            runs.append(std::move(run));
            text += run_text;
            direct = true;
        }
    }
    // With no direct text or run, text nested deeper is used rather than lost. It adds no runs.
    if (!direct && element != nullptr) {
        text = all_text_below(*element);
    }
    Map map;
    put(map, "text", std::move(text));
    put(map, "runs", std::move(runs));
    return map;
}

Value missing_part(const std::string& id, const Value& part_name)
{
    Map map;
    put(map, "relationship_id", id);
    put(map, "part_name", part_name);
    put(map, "missing", true);
    return map;
}

// Gives the part name only when the record exists, its target was resolved to a text and that
// target is in the package. Callers can pass the result of a failed lookup straight in and need to
// test only the returned optional.
std::optional<std::string> existing_target(const Value* record)
{
    if (record == nullptr) {
        return std::nullopt;
    }
    const Value* resolved = record->get("resolved_target");
    const Value* exists = record->get("target_exists");
    if (resolved == nullptr || !resolved->is_text() || exists == nullptr || !exists->as_bool()) {
        return std::nullopt;
    }
    return resolved->as_text();
}

// Builds the context step by step, then the sheets that depend on it. The date system, shared
// strings, theme and styles have to be in place before the first build_sheet call, which receives
// them through the context. A workbook without a readable main part, or with an unusable sheet
// entry, is refused by an exception, so no partial model comes into being.
WorkbookModel::WorkbookModel(const XlsxPackage& package)
{
    const std::string& part = package.workbook_part_name();
    const auto document = part.empty() ? std::nullopt : package.xml(part);
    if (!document) {
        throw XlsxPackageError("XLSX package has no workbook part");
    }
    const Element& workbook = document->root();
    ModelContext context{package};
    Value block = workbook_block(part, workbook);
    context.date_1904 = block.get("date_1904")->as_bool();
    const Value& rels = package.workbook_relationships();
    // The texts are needed by cells; the item records, as large as the texts, are made when first asked for.
    if (const auto strings = read_shared_strings(context, rels)) {
        m_strings_part = *strings;
        m_strings_bytes = package.xml_bytes(*strings);
        // A part whose name does not end in ".xml" is not among the kept bytes; the model keeps its own copy.
        if (m_strings_bytes.empty()) {
            m_strings_copy = package.read_part(*strings).value_or("");
            // The view points into a member of this object. That holds because the model can be
            // neither copied nor moved.
            m_strings_bytes = m_strings_copy;
        }
    }
    Value theme = theme_model(context, rels);
    // A theme block without colours is a workbook without a theme part.
    context.theme = theme_palette(theme.as_map().empty() ? Value() : theme);
    // Comes after the theme is set, because build_styles receives the same context.
    context.styles = build_styles(context, rels);

    Value sheet_names = Value::list();
    Map sheets;
    std::set<std::string> folded;
    for (const Element* sheet : children(child(&workbook, "sheets"), "sheet")) {
        const auto name = attribute_string(sheet, "name");
        if (!name.has_value() || name->empty()) {
            throw XlsxPackageError("worksheet name is missing");
        }
        // Names are compared without regard to case, as spreadsheet programs do, so "Data" and
        // "DATA" clash. The set keeps the folded form only; the model uses the name as written.
        if (!folded.insert(base::casefold(*name)).second) {
            throw XlsxPackageError("duplicate worksheet name: " + *name);
        }
        const auto id = attribute_string(sheet, rel_id());
        const Value* record = id.has_value() ? rels.get(*id) : nullptr;
        // A sheet must be a part of this package, so an external relationship is refused just like
        // an absent one.
        if (record == nullptr || record->get("is_external")->as_bool()) {
            throw XlsxPackageError("worksheet relationship is missing: " + (id.has_value() ? *id : std::string()));
        }
        if (!existing_target(record)) {
            throw XlsxPackageError("worksheet relationship target is missing: " + *id);
        }
        sheets.set(Value(*name), build_sheet(context, *name, *sheet, *record));
        sheet_names.append(*name);
    }
    Value names = defined_names(workbook);
    // Needs the complete sheet list, because a name may point to any position in it.
    apply_print_names(names, sheet_names, sheets);

    Map& model = m_blocks;
    put(model, "schema_version", WORKBOOK_MODEL_SCHEMA_VERSION);
    put(model, "workbook", std::move(block));
    put(model, "sheet_names", sheet_names);
    put(model, "sheet_order", sheet_names);
    // The sheets are kept apart and put in this place by to_value.
    put(model, "sheets", Value());
    put(model, "shared_strings", context.shared_strings);
    // Also a placeholder: block makes the list on first request and to_value puts it here.
    put(model, "shared_string_items", Value());
    put(model, "styles", context.styles);
    put(model, "defined_names", std::move(names));
    put(model, "pivot_caches", pivot_cache_models(context, workbook, rels));
    put(model, "theme", std::move(theme));
    put(model, "relationships", rels);
    // Must stay the last step: the cell part of the context is moved away here, while the blocks
    // above still read its shared strings and styles.
    keep_sheets(package, std::move(sheets), std::move(static_cast<CellContext&>(context)));
}

// Turns the finished sheet records into SheetModel objects, in workbook order. The sheets refer to
// the shared source and to the package's index and bytes instead of owning them.
void WorkbookModel::keep_sheets(const XlsxPackage& package, base::Map sheets, CellContext&& cells)
{
    // Created first, because each sheet is constructed from its context and keeps a pointer to it.
    m_source = std::make_unique<CellSource>(std::move(cells));
    for (auto& entry : sheets.entries()) {
        // Uses new directly because the constructor is private: WorkbookModel is a friend,
        // std::make_unique is not.
        auto sheet = std::unique_ptr<SheetModel>(new SheetModel(m_source->context));
        sheet->m_name = entry.key.as_text();
        sheet->m_fields = entry.value.as_map();
        sheet->m_part_name = sheet->m_fields.find("part_name")->as_text();
        sheet->m_index = package.sheet_index(sheet->m_part_name);
        sheet->m_bytes = package.xml_bytes(sheet->m_part_name);
        sheet->m_source = m_source.get();
        // Takes no arguments, so whatever it needs must already be set on the sheet.
        sheet->resolve_shared_formulas();
        m_sheet_names.push_back(sheet->m_name);
        m_sheets.push_back(std::move(sheet));
    }
}

// Defined here and not in the header, where CellSource is only declared: destroying the unique_ptr
// needs the full type.
WorkbookModel::~WorkbookModel() = default;

// Compares names exactly, case included, although the constructor refuses names that differ only
// in case. Asking for "data" does not find "Data".
const SheetModel* WorkbookModel::sheet(std::string_view name) const
{
    for (const auto& sheet : m_sheets) {
        if (sheet->name() == name) {
            return sheet.get();
        }
    }
    return nullptr;
}

const Value* WorkbookModel::block(std::string_view key) const
{
    if (key == "shared_string_items") {
        // Lets threads that ask at the same time share one build. If parsing throws, the flag
        // stays unset and the next call tries again. The returned pointer refers to a member and
        // stays valid as long as the model.
        std::call_once(m_items_once, [this] {
            m_string_items = m_strings_part.empty()
                                 ? Value::list()
                                 : shared_string_items(m_source->parse(m_strings_part, m_strings_bytes).root());
        });
        return &m_string_items;
    }
    // Answers null for "sheets" because m_blocks has only a placeholder under that key; the sheets
    // are reached through sheet.
    return key == "sheets" ? nullptr : m_blocks.find(key);
}

Value WorkbookModel::to_value() const
{
    // Large sheets make their records on threads of their own, each with a copy of the cell context: its
    // caches only keep evaluations, so every copy makes the same records as the sheet's own context would.
    constexpr std::size_t CELLS_APART = 1024;
    std::vector<std::future<Value>> apart(m_sheets.size());
    // With a single sheet the loop does nothing, since a second thread would only leave the caller
    // waiting.
    for (std::size_t index = 0; index < m_sheets.size() && m_sheets.size() > 1; ++index) {
        const SheetModel* sheet = m_sheets[index].get();
        // A sheet without an index already has its records among its fields, so a thread would
        // gain little. From 1024 cells on, an indexed sheet gets its own thread.
        if (sheet->m_index == nullptr || sheet->cell_count() < CELLS_APART) {
            continue;
        }
        // The lock is held only for the copy, so that a reader filling the caches cannot change
        // them meanwhile. The records are then made without it.
        CellContext context = [&] {
            const std::lock_guard lock(sheet->m_lock);
            return *sheet->m_context;
        }();
        apart[index] = std::async(std::launch::async, [sheet, context = std::move(context)]() mutable {
            return sheet->to_value(&context);
        });
    }
    std::vector<base::MapEntry> sheets;
    sheets.reserve(m_sheets.size());
    for (std::size_t index = 0; index < m_sheets.size(); ++index) {
        const SheetModel& sheet = *m_sheets[index];
        // Collects by position, so the order of the sheets does not depend on which thread ends
        // first. An exception from a thread is thrown again by get; the futures left over then
        // wait for their threads as they are destroyed.
        sheets.push_back({Value(sheet.name()), apart[index].valid() ? apart[index].get() : sheet.to_value()});
    }
    Map model = m_blocks;
    // Skips the search for equal keys, which is allowed because the constructor refused duplicate
    // sheet names.
    model.set("sheets", base::detail::adopt_distinct_entries(std::move(sheets)));
    model.set("shared_string_items", *block("shared_string_items"));
    return model;
}

Value WorkbookModel::to_value_without_cells() const
{
    std::vector<base::MapEntry> sheets;
    sheets.reserve(m_sheets.size());
    for (const auto& sheet : m_sheets) {
        // A copy, so erasing the entries below leaves the sheet itself whole. They are present for
        // a sheet that could not be indexed, whose fields hold its records.
        Map record = sheet->m_fields;
        record.erase(Value("cells"));
        record.erase(Value("rows"));
        sheets.push_back({Value(sheet->name()), std::move(record)});
    }
    Map model = m_blocks;
    model.set("sheets", base::detail::adopt_distinct_entries(std::move(sheets)));
    model.set("shared_string_items", *block("shared_string_items"));
    return model;
}

// The package keeps the model it builds, so a second call reuses it, but the tree of values is
// made anew each time.
Value build_workbook_model(const XlsxPackage& package)
{
    return package.model().to_value();
}

} // namespace zedo::wps_spreadsheet_scoring
