// Runs the quick XML pass and the expat pass of the workbook reader on the same part, each with its own cell-table
// and shared-string scanners, after the byte screen for DOCTYPE and entity declarations that the reader runs first
// (a declaration inside a CDATA section or a comment is well formed, but the screen refuses it). The quick pass
// may give up on anything outside its subset, but when it accepts a part the expat pass must accept it too, both
// must have told their scanners the same (same cell index, same texts), and the shared XML reader must then parse
// the part.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "base/value.h"
#include "formats/xml_tree.h"
#include "fuzz_support.h"
#include "wps_spreadsheet_scoring/package/quick_xml_check.h"
#include "wps_spreadsheet_scoring/package/sheet_index.h"
#include "wps_spreadsheet_scoring/package/string_scan.h"
#include "wps_spreadsheet_scoring/package/xml_check.h"

namespace {

using namespace zedo::wps_spreadsheet_scoring;

bool same_items(const SheetIndex& left, const SheetIndex& right, bool rows)
{
    const auto& mine = rows ? left.rows : left.cells;
    const auto& theirs = rows ? right.rows : right.cells;
    if (mine.size() != theirs.size()) {
        return false;
    }
    for (std::size_t i = 0; i < mine.size(); ++i) {
        const auto& x = mine[i];
        const auto& y = theirs[i];
        const auto key = [rows](const SheetIndex& index, const IndexedItem& item) {
            return rows ? index.row_key(item) : index.cell_key(item);
        };
        if (x.bytes.begin != y.bytes.begin || x.bytes.size != y.bytes.size ||
            x.shared_formula() != y.shared_formula() || key(left, x) != key(right, y)) {
            return false;
        }
    }
    return true;
}

bool same_index(const std::optional<SheetIndex>& left, const std::optional<SheetIndex>& right)
{
    if (left.has_value() != right.has_value()) {
        return false;
    }
    if (!left) {
        return true;
    }
    const bool same_content = left->content.has_value() == right->content.has_value() &&
                              (!left->content || (left->content->begin == right->content->begin &&
                                                  left->content->size == right->content->size));
    return left->wrapper_start == right->wrapper_start && same_content && same_items(*left, *right, false) &&
           same_items(*left, *right, true);
}

bool same_texts(const std::optional<zedo::base::Value>& left, const std::optional<zedo::base::Value>& right)
{
    return left.has_value() == right.has_value() && (!left || zedo::base::strict_equal(*left, *right));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t depth = 64;
    const auto bytes = zedo::fuzz::as_text(data, size);
    if (zedo::formats::has_doctype_or_entity(bytes)) {
        return 0;
    }
    SheetScanner quick_sheet;
    StringScanner quick_strings;
    const bool quick = passes_quick_xml_check(bytes, depth, &quick_sheet, &quick_strings);
    SheetScanner full_sheet;
    StringScanner full_strings;
    const bool full = passes_xml_check(bytes, depth, &full_sheet, &full_strings);
    if (quick && !full) {
        std::abort();
    }
    if (quick && (!same_index(quick_sheet.finish(bytes), full_sheet.finish(bytes)) ||
                  !same_texts(quick_strings.finish(), full_strings.finish()))) {
        std::abort();
    }
    if (full) {
        zedo::formats::XmlParseOptions options;
        options.max_depth = depth;
        try {
            (void)zedo::formats::parse_xml(bytes, options);
        } catch (const zedo::formats::XmlError&) {
            std::abort();
        }
    }
    return 0;
}
