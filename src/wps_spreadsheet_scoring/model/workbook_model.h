#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"
#include "wps_spreadsheet_scoring/package/reader.h"

namespace zedo::wps_spreadsheet_scoring {

struct SheetIndex;
struct CellSource;
struct CellContext;
class SheetModel;

/// Visits one cell or row that two sheets may hold differently: its key and the two records (null where a
/// sheet lacks it). Returns false to stop.
using DifferingItemVisit =
    std::function<bool(const std::string& key, const base::Value* first, const base::Value* second)>;

/// Calls `visit` with every cell (or with `rows`, every row) whose record may differ between two sheets of
/// two models, either of which may be null for a sheet that is absent: each item that only one of them holds,
/// and each pair under one key unless the two are written with the same bytes and read the same way (the same
/// namespaces, date system, shared string, cell format and default cell format), which makes their records
/// equal, also when a cell's format is read against the default one. The records are made in batches and only
/// for the items visited. With `string_index_ignored` (for a caller that leaves a cell's `value_raw` out), a
/// pair of shared-string cells whose bytes differ only in the index of a string that both tables hold the same
/// is not visited either: their records differ in `value_raw` alone. Returns false when `visit` stopped.
bool for_each_differing_item(const SheetModel* first, const SheetModel* second, bool rows,
                             const DifferingItemVisit& visit, bool string_index_ignored = false);

/// How a sheet holds one cell or row against a reference sheet.
struct ItemAgainst {
    bool same = false;                 ///< surely as the reference does (the same bytes, read the same way)
    std::optional<base::Value> record; ///< otherwise the sheet's record, nothing when it lacks the item
};

/// `ItemAgainst` for each of these cell references (or with `rows`, row keys) in order; `reference` may be
/// null. Records are made in one batch and only for the items not known to be the same. With
/// `string_index_ignored`, a cell that differs from the reference's as `for_each_differing_item` lets pass
/// counts as the same.
std::vector<ItemAgainst> items_against(const SheetModel& sheet, const SheetModel* reference, bool rows,
                                       const std::vector<std::string>& keys, bool string_index_ignored = false);

/// The record of a cell that a sheet gives nothing but its place (`<c r="E3"/>`): no value, no formula, the
/// default cell format (its style null), every flag off.
base::Value empty_cell_record(std::string_view reference);
/// The record of a row that a sheet gives nothing but its number (`<row r="5"/>`).
base::Value empty_row_record(std::int64_t index);

/// The version of the model's key layout.
inline constexpr int WORKBOOK_MODEL_SCHEMA_VERSION = 1;

/// One sheet of a workbook model. Its settings are plain values; a cell's or row's record is made from the
/// package's bytes when it is asked for, so a large sheet costs a few bytes per cell until then.
class SheetModel {
public:
    const std::string& name() const { return m_name; }
    /// The sheet record's entry under `key` (any key but "cells" and "rows", which are read below), or null.
    const base::Value* field(std::string_view key) const;

    std::size_t cell_count() const;
    std::size_t row_count() const;
    /// The record of the cell with this reference, exactly as the file writes it ("B7"), or nothing.
    std::optional<base::Value> cell(std::string_view reference) const;
    /// The records of these cells, in the order given (nothing for a cell the sheet does not hold), made from
    /// the package's bytes in batches rather than one by one.
    std::vector<std::optional<base::Value>> cells(const std::vector<std::string>& references) const;
    /// The record of the row with this key (its number as text), or nothing.
    std::optional<base::Value> row(std::string_view key) const;
    /// Calls `visit` with the reference and record of every cell, in document order.
    void for_each_cell(const std::function<void(const std::string&, const base::Value&)>& visit) const;
    /// The same until `visit` returns false; the records are made a few at first and more as the visit goes on,
    /// so stopping early makes few of them.
    void for_each_cell_until(const std::function<bool(const std::string&, const base::Value&)>& visit) const;
    /// Calls `visit` with the key and record of every row, in document order.
    void for_each_row(const std::function<void(const std::string&, const base::Value&)>& visit) const;
    /// Calls `visit` with the key and record of every cell (with `rows`, of every row) in the byte order of the
    /// keys, the order of sorted JSON; the records are made a batch at a time and let go after their visit.
    void for_each_item_in_key_order(bool rows,
                                    const std::function<void(const std::string&, const base::Value&)>& visit) const;

    /// The whole sheet record, cells and rows included.
    base::Value to_value() const;

    ~SheetModel();
    SheetModel(const SheetModel&) = delete;
    SheetModel& operator=(const SheetModel&) = delete;

private:
    friend class WorkbookModel;
    friend bool for_each_differing_item(const SheetModel*, const SheetModel*, bool, const DifferingItemVisit&, bool);
    friend std::vector<ItemAgainst> items_against(const SheetModel&, const SheetModel*, bool,
                                                  const std::vector<std::string>&, bool);
    /// The records of every cell or row by key.
    base::Map item_records(bool rows) const;
    explicit SheetModel(const CellContext& context);
    /// Makes the records with `own` when given (a context of the caller's, used without the sheet's lock),
    /// else with the sheet's own context under the sheet's lock.
    void visit_items(bool rows, const std::vector<std::uint32_t>& items,
                     const std::function<void(const std::string&, const base::Value&)>& visit,
                     CellContext* own = nullptr) const;
    /// The same with the records made on the worker pool, a chunk at a time ahead of the visit.
    void visit_items_on_workers(bool rows, const std::vector<std::uint32_t>& items,
                                const std::function<void(const std::string&, const base::Value&)>& visit) const;
    std::vector<std::string_view> item_bytes(bool rows, const std::uint32_t* first, const std::uint32_t* last) const;
    void visit_made(bool rows, const std::uint32_t* first, const std::uint32_t* last,
                    const std::vector<base::Value>& records,
                    const std::function<void(const std::string&, const base::Value&)>& visit) const;
    /// The whole sheet record, its records made with `own` when given (see `visit_items`).
    base::Value to_value(CellContext* own) const;
    void resolve_shared_formulas();

    std::string m_name;
    std::string m_part_name;
    base::Map m_fields;
    // Null for a sheet whose cells could not be indexed; its "cells" and "rows" fields then hold the records.
    const SheetIndex* m_index = nullptr;
    std::string_view m_bytes;
    // The records of cells with shared formulas, resolved against their groups when the model was built.
    base::Map m_resolved;
    const CellSource* m_source = nullptr;
    // The sheet's own cell context: its evaluation caches fill as records are made under `m_lock`. A reader
    // that finds it taken makes its records with a copy of `m_first_context`, the context as the sheet was
    // built, which nobody changes.
    mutable std::mutex m_lock;
    std::unique_ptr<CellContext> m_context;
    std::unique_ptr<const CellContext> m_first_context;
    // Contexts that the worker pool's chunks made records with, kept for the next chunks.
    mutable std::mutex m_spares_lock;
    mutable std::vector<std::unique_ptr<CellContext>> m_spare_contexts;
};

/// The read-only workbook model of a verified package: the workbook block, sheets with their cells, rows,
/// columns and settings, shared strings, styles, defined names, pivot caches, theme and the workbook's
/// relationships. Cached values are kept, formulas stay text. The workbook-level blocks are plain values;
/// cells and rows are made on demand. Reading it from several threads at once is safe. It refers to the
/// package's bytes and lives no longer than the package.
class WorkbookModel {
public:
    /// Builds the model; raises XlsxPackageError for the model's own refusals, the package's errors pass through.
    explicit WorkbookModel(const XlsxPackage& package);
    ~WorkbookModel();
    WorkbookModel(const WorkbookModel&) = delete;
    WorkbookModel& operator=(const WorkbookModel&) = delete;

    /// The sheet names in workbook order.
    const std::vector<std::string>& sheet_names() const { return m_sheet_names; }
    /// The sheet with exactly this name, or null.
    const SheetModel* sheet(std::string_view name) const;
    /// A top-level entry of the model other than "sheets" ("workbook", "styles", "shared_strings", ...), or null.
    const base::Value* block(std::string_view key) const;

    /// The whole model as one tree of plain values.
    base::Value to_value() const;
    /// The same tree without any sheet's "cells" and "rows" entries, which `for_each_differing_item` compares
    /// without making the records that are equal.
    base::Value to_value_without_cells() const;

private:
    void keep_sheets(const XlsxPackage& package, base::Map sheets, CellContext&& cells);

    base::Map m_blocks;
    std::vector<std::string> m_sheet_names;
    std::vector<std::unique_ptr<SheetModel>> m_sheets;
    std::unique_ptr<CellSource> m_source;
    std::string m_strings_part;
    std::string_view m_strings_bytes;
    std::string m_strings_copy;
    mutable std::once_flag m_items_once;
    mutable base::Value m_string_items;
};

/// `build_workbook_model`: the whole model of the package as one tree, `package.model().to_value()`.
base::Value build_workbook_model(const XlsxPackage& package);

inline const WorkbookModel& XlsxPackage::model() const
{
    const std::lock_guard lock(*m_model_mutex);
    if (!m_model) {
        m_model = std::make_shared<const WorkbookModel>(*this);
    }
    return *m_model;
}

inline base::Value XlsxPackage::workbook_model() const
{
    return model().to_value();
}

} // namespace zedo::wps_spreadsheet_scoring
