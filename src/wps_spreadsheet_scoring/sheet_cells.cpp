// The sheets of a workbook model: cell and row records made from the package's indexed bytes on demand.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>

#include "base/numbers.h"
#include "base/worker_pool.h"

#include "wps_spreadsheet_scoring/cell_scan.h"
#include "wps_spreadsheet_scoring/cell_source.h"
#include "wps_spreadsheet_scoring/package_names.h"
#include "wps_spreadsheet_scoring/package_reader.h"
#include "wps_spreadsheet_scoring/shared_formulas.h"
#include "wps_spreadsheet_scoring/sheet_index.h"
#include "wps_spreadsheet_scoring/workbook_model.h"

namespace zedo::wps_spreadsheet_scoring {

namespace {

using base::Value;
using Visit = std::function<void(const std::string&, const Value&)>;

// Items made at once on one thread: enough to share the parser's set-up among the items it parses, few enough
// that their records (about 2 KB a cell) are still in the core's cache when they are visited and released.
constexpr std::size_t BATCH_ITEMS = 256;
// Differing items compared at once: their records are made together, on the worker pool when there are many.
constexpr std::size_t COMPARED_ITEMS = 2048;
// Items made in one task when the worker pool makes them: a task costs a few microseconds to hand over, a
// cell record a fraction of one.
constexpr std::size_t CHUNK_ITEMS = 256;
// The most threads that make one visit's records, the visiting one included: the cores of a student's laptop.
// More gain little, since the visit itself goes on one thread, and on a busy machine they only take turns.
constexpr std::size_t VISIT_THREADS = 4;

// A row's start tag as an empty-element tag, so that the row's record is read without its cells.
void append_row_tag(std::string& out, std::string_view tag)
{
    if (tag.ends_with("/>")) {
        out.append(tag);
        return;
    }
    out.append(tag.substr(0, tag.size() - 1));
    out.append("/>");
}

// The records of these items (the whole bytes of cells, or the start tags of rows), in order: each one in the
// plain form read straight from its bytes, the others parsed together in one document.
std::vector<Value> make_records(const SheetIndex& index, const CellSource& source, std::string_view part_name,
                                bool rows, const std::vector<std::string_view>& items, CellContext& context)
{
    std::vector<Value> records(items.size());
    CellScanner scanner(index);
    std::string fragment;
    std::vector<std::size_t> parsed_slots;
    const Value* cell_formats = rows ? nullptr : cell_formats_of(context);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (rows) {
            Attributes attributes;
            if (scanner.row(items[i], attributes)) {
                records[i] = row_record_of(attributes);
                continue;
            }
        } else if (const CellParts* parts = scanner.cell(items[i])) {
            records[i] = cell_record_of(context, *parts, cell_formats);
            continue;
        }
        if (fragment.empty()) {
            fragment = index.wrapper_start;
        }
        if (rows) {
            append_row_tag(fragment, items[i]);
        } else {
            fragment.append(items[i]);
        }
        parsed_slots.push_back(i);
    }
    if (parsed_slots.empty()) {
        return records;
    }
    fragment += "</cells>";
    const formats::XmlDocument document = source.parse(part_name, fragment);
    const auto parsed = document.root().children();
    for (std::size_t i = 0; i < parsed_slots.size(); ++i) {
        records[parsed_slots[i]] = rows ? row_record_of(*parsed[i]) : cell_record_of(context, *parsed[i]);
    }
    return records;
}

std::vector<std::uint32_t> all_items(std::size_t count)
{
    std::vector<std::uint32_t> items(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        items[i] = i;
    }
    return items;
}

} // namespace

CellSource::CellSource(CellContext cells) : context(std::move(cells))
{
    // A batch holds at most a whole part's cells and its wrapper.
    options.max_bytes = 2 * MAX_XML_BYTES;
    options.max_depth = MAX_XML_DEPTH;
    options.namespace_aliases = strict_namespace_aliases();
}

formats::XmlDocument CellSource::parse(std::string_view part_name, std::string_view fragment) const
{
    try {
        return formats::parse_xml(fragment, options);
    } catch (const formats::XmlError& error) {
        // The part passed the open-time check, so its cells parse; this guards against a broken index.
        throw XlsxPackageError("invalid XML in " + std::string(part_name) + ": " + error.what());
    }
}

SheetModel::SheetModel(const CellContext& context)
    : m_context(std::make_unique<CellContext>(context)), m_first_context(std::make_unique<const CellContext>(context))
{
}

SheetModel::~SheetModel() = default;

const Value* SheetModel::field(std::string_view key) const
{
    return key == "cells" || key == "rows" ? nullptr : m_fields.find(key);
}

std::size_t SheetModel::cell_count() const
{
    return m_index != nullptr ? m_index->cells.size() : m_fields.find("cells")->size();
}

std::size_t SheetModel::row_count() const
{
    return m_index != nullptr ? m_index->rows.size() : m_fields.find("rows")->size();
}

// The bytes to parse of these items: cells with shared formulas come from their resolved records instead.
std::vector<std::string_view> SheetModel::item_bytes(bool rows, const std::uint32_t* first,
                                                     const std::uint32_t* last) const
{
    const auto& list = rows ? m_index->rows : m_index->cells;
    std::vector<std::string_view> bytes;
    bytes.reserve(static_cast<std::size_t>(last - first));
    for (const std::uint32_t* at = first; at != last; ++at) {
        const IndexedItem& item = list[*at];
        if (rows || !item.shared_formula()) {
            bytes.push_back(m_bytes.substr(item.bytes.begin, item.bytes.size));
        }
    }
    return bytes;
}

// Visits these items (positions in the index) with the records made of their bytes, in order.
void SheetModel::visit_made(bool rows, const std::uint32_t* first, const std::uint32_t* last,
                            const std::vector<Value>& records, const Visit& visit) const
{
    const auto& list = rows ? m_index->rows : m_index->cells;
    std::size_t next = 0;
    for (const std::uint32_t* at = first; at != last; ++at) {
        const IndexedItem& item = list[*at];
        const std::string key = rows ? m_index->row_key(item) : m_index->cell_key(item);
        if (!rows && item.shared_formula()) {
            visit(key, *m_resolved.find(key));
        } else {
            visit(key, records[next++]);
        }
    }
}

// Makes the records of the given cells or rows (positions in the index, in the order given) and visits them.
// Cells with shared formulas come from their resolved records; the others are parsed in batches. Many items
// are made on the worker pool a chunk at a time, ahead of the visit, which goes on in order on this thread.
void SheetModel::visit_items(bool rows, const std::vector<std::uint32_t>& items, const Visit& visit,
                             CellContext* own) const
{
    if (own == nullptr && items.size() >= 2 * CHUNK_ITEMS && base::worker_pool_width() > 1) {
        visit_items_on_workers(rows, items, visit);
        return;
    }
    for (std::size_t first = 0; first < items.size(); first += BATCH_ITEMS) {
        const std::size_t last = std::min(items.size(), first + BATCH_ITEMS);
        const std::vector<std::string_view> bytes = item_bytes(rows, items.data() + first, items.data() + last);
        // The sheet's own context when it is free; while another reader holds it, a fresh copy of the context
        // as the model was built (its caches only save work, they never change a record).
        std::unique_lock lock(m_lock, std::defer_lock);
        std::optional<CellContext> spare;
        CellContext* context = own;
        if (context == nullptr && lock.try_lock()) {
            context = m_context.get();
        } else if (context == nullptr) {
            context = &spare.emplace(*m_first_context);
        }
        const std::vector<Value> records = make_records(*m_index, *m_source, m_part_name, rows, bytes, *context);
        // The records are the caller's now: other readers of the sheet go on while this one visits them.
        if (lock.owns_lock()) {
            lock.unlock();
        }
        visit_made(rows, items.data() + first, items.data() + last, records, visit);
    }
}

namespace {

// The records of one chunk of items made on the worker pool, with the keys of all its items, and which thread of
// the visit made them (0 the visiting one, from 1 the helpers).
struct MadeChunk {
    std::vector<std::string> keys;
    std::vector<Value> records;
    std::size_t maker = 0;
};

// The chunks of one visit. Chunks are claimed in order, by the visiting thread when it comes to a chunk nobody
// took yet and by helpers on the pool up to a few chunks ahead of the visit; so a busy machine whose pool
// threads get no time costs the visit no waiting, and an idle one makes the chunks ahead in parallel.
class ChunkPlan {
public:
    ChunkPlan(std::size_t count, std::size_t ahead, std::size_t threads)
        : m_slots(count), m_spent(threads), m_finished(threads, false), m_ahead(ahead)
    {
    }

    std::size_t count() const { return m_slots.size(); }

    /// What a helper does next: make a chunk, release the visited chunks it made, or end.
    struct Claim {
        std::optional<std::size_t> index;
        std::vector<MadeChunk> spent;
        bool finished = false;
    };
    /// The next work for helper `helper` (from 1); waits while there is none and the next chunk is too far ahead
    /// of the visit. A helper ends when the visit ended or every chunk is taken and nothing of its own waits for
    /// release; the visiting thread releases what it made after that.
    Claim claim_ahead(std::size_t helper)
    {
        std::unique_lock lock(m_lock);
        std::vector<MadeChunk>& spent = m_spent[helper];
        m_changed.wait(lock, [&] { return m_stopped || m_next >= count() || !spent.empty() || can_claim(); });
        Claim claim;
        claim.spent.swap(spent);
        if (m_stopped || (m_next >= count() && claim.spent.empty())) {
            claim.finished = true;
            m_finished[helper] = true;
        } else if (can_claim()) {
            claim.index = m_next++;
        }
        return claim;
    }
    /// Whether the visiting thread takes chunk `index` itself: nobody took it yet.
    bool claim_own(std::size_t index)
    {
        const std::lock_guard lock(m_lock);
        if (m_next != index) {
            return false;
        }
        ++m_next;
        return true;
    }
    /// Chunk `index` made by `maker`. A helper's chunk that the visiting thread took over is dropped (here, on
    /// the helper that made it).
    void done(std::size_t index, std::size_t maker, MadeChunk made, std::exception_ptr error)
    {
        MadeChunk dropped;
        {
            const std::lock_guard lock(m_lock);
            Slot& slot = m_slots[index];
            if (slot.taken_over && maker != 0) {
                dropped = std::move(made);
                return;
            }
            slot.made = std::move(made);
            slot.error = std::move(error);
            slot.done = true;
        }
        m_changed.notify_all();
    }
    /// Waits up to `patience` for a helper to make chunk `index`; when it is not made by then (its helper gets
    /// no time on a busy machine), the visiting thread takes it over and makes it itself: returns true then.
    /// Records come out the same whoever makes them, so the helper's copy is simply dropped.
    bool wait_or_take_over(std::size_t index, std::chrono::microseconds patience)
    {
        std::unique_lock lock(m_lock);
        if (m_changed.wait_for(lock, patience, [&] { return m_slots[index].done; })) {
            return false;
        }
        m_slots[index].taken_over = true;
        return true;
    }
    /// The chunk once it is made (raising the error its making raised); the helpers may go on past it.
    MadeChunk take(std::size_t index)
    {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [&] { return m_slots[index].done; });
        if (m_slots[index].error) {
            std::rethrow_exception(m_slots[index].error);
        }
        m_visited = index + 1;
        MadeChunk made = std::move(m_slots[index].made);
        lock.unlock();
        m_changed.notify_all();
        return made;
    }
    /// Hands a visited chunk back to the helper that made it to release, so that the visiting thread goes on
    /// to the next one and the records are freed by the thread whose heap and cache hold them (a free from
    /// another thread costs the allocator a hand-over). The visiting thread releases its own chunks, those of
    /// helpers that ended, and, when a helper gets no time to take them (a busy pool), its chunks before they
    /// pile up.
    void spend(MadeChunk chunk)
    {
        std::vector<MadeChunk> release;
        {
            const std::lock_guard lock(m_lock);
            const std::size_t maker = chunk.maker;
            if (maker == 0 || m_finished[maker]) {
                release.push_back(std::move(chunk));
            } else {
                m_spent[maker].push_back(std::move(chunk));
                if (m_spent[maker].size() > m_ahead) {
                    release.swap(m_spent[maker]);
                }
            }
        }
        if (release.empty()) {
            m_changed.notify_all();
        }
    }
    /// Ends the helpers' claims.
    void stop()
    {
        {
            const std::lock_guard lock(m_lock);
            m_stopped = true;
        }
        m_changed.notify_all();
    }

private:
    struct Slot {
        bool done = false;
        bool taken_over = false;
        MadeChunk made;
        std::exception_ptr error;
    };
    bool can_claim() const { return m_next < count() && m_next < m_visited + m_ahead; }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Slot> m_slots;
    // By maker: the visited chunks waiting for it to release them, and whether it ended.
    std::vector<std::vector<MadeChunk>> m_spent;
    std::vector<bool> m_finished;
    std::size_t m_ahead;
    std::size_t m_next = 0;
    std::size_t m_visited = 0;
    bool m_stopped = false;
};

} // namespace

void SheetModel::visit_items_on_workers(bool rows, const std::vector<std::uint32_t>& items, const Visit& visit) const
{
    // Each chunk is made with a context of its own, taken from the sheet's spares (whose evaluation caches
    // have filled on earlier chunks) or copied from the context as the model was built; the contexts' caches
    // only save work, so every one of them makes the same records.
    const auto make_chunk = [this, rows, &items](std::size_t first, std::size_t last) {
        std::unique_ptr<CellContext> context;
        {
            const std::lock_guard lock(m_spares_lock);
            if (!m_spare_contexts.empty()) {
                context = std::move(m_spare_contexts.back());
                m_spare_contexts.pop_back();
            }
        }
        if (!context) {
            context = std::make_unique<CellContext>(*m_first_context);
        }
        MadeChunk made;
        made.records = make_records(*m_index, *m_source, m_part_name, rows,
                                    item_bytes(rows, items.data() + first, items.data() + last), *context);
        {
            const std::lock_guard lock(m_spares_lock);
            m_spare_contexts.push_back(std::move(context));
        }
        const auto& list = rows ? m_index->rows : m_index->cells;
        made.keys.reserve(last - first);
        for (std::size_t i = first; i < last; ++i) {
            made.keys.push_back(rows ? m_index->row_key(list[items[i]]) : m_index->cell_key(list[items[i]]));
        }
        return made;
    };
    const std::size_t width = std::min(base::worker_pool_width(), VISIT_THREADS);
    // A few chunks for each thread ahead of the visit: enough to keep every thread busy, few enough that the
    // records waiting for their visit stay a small part of the sheet.
    ChunkPlan plan((items.size() + CHUNK_ITEMS - 1) / CHUNK_ITEMS, 2 * width, width);
    const auto make_into_plan = [&](std::size_t index, std::size_t maker) {
        MadeChunk made;
        std::exception_ptr error;
        try {
            made = make_chunk(index * CHUNK_ITEMS, std::min(items.size(), (index + 1) * CHUNK_ITEMS));
            made.maker = maker;
        } catch (...) {
            error = std::current_exception();
        }
        plan.done(index, maker, std::move(made), std::move(error));
    };
    std::vector<base::PoolTask<bool>> helpers;
    // The helpers end before the plan goes, whatever way the visit ends.
    struct StopHelpers {
        ChunkPlan& plan;
        std::vector<base::PoolTask<bool>>& helpers;
        ~StopHelpers()
        {
            plan.stop();
            helpers.clear();
        }
    } stop_helpers{plan, helpers};
    for (std::size_t i = 1; i < std::min(width, plan.count()); ++i) {
        helpers.push_back(base::submit_task([&, i] {
            for (;;) {
                ChunkPlan::Claim claim = plan.claim_ahead(i);
                claim.spent.clear();
                if (claim.finished) {
                    return true;
                }
                if (claim.index) {
                    make_into_plan(*claim.index, i);
                }
            }
        }));
    }
    const auto& list = rows ? m_index->rows : m_index->cells;
    // How long the visiting thread waits for a helper's chunk before making it itself: twice what its own last
    // chunk took (a tenth of a millisecond at least), or a millisecond before it made one.
    std::chrono::microseconds patience(1000);
    const auto make_own = [&](std::size_t index) {
        const auto start = std::chrono::steady_clock::now();
        make_into_plan(index, 0);
        const auto took =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
        patience = std::max(2 * took, std::chrono::microseconds(100));
    };
    for (std::size_t index = 0; index < plan.count(); ++index) {
        if (plan.claim_own(index) || plan.wait_or_take_over(index, patience)) {
            make_own(index);
        }
        MadeChunk chunk = plan.take(index);
        const std::size_t first = index * CHUNK_ITEMS;
        std::size_t record = 0;
        for (std::size_t i = 0; i < chunk.keys.size(); ++i) {
            if (!rows && list[items[first + i]].shared_formula()) {
                visit(chunk.keys[i], *m_resolved.find(chunk.keys[i]));
            } else {
                visit(chunk.keys[i], chunk.records[record++]);
            }
        }
        plan.spend(std::move(chunk));
    }
}

std::optional<Value> SheetModel::cell(std::string_view reference) const
{
    if (m_index == nullptr) {
        const Value* found = m_fields.find("cells")->get(reference);
        return found != nullptr ? std::optional<Value>(*found) : std::nullopt;
    }
    const auto position = m_index->find_cell(reference);
    if (!position) {
        return std::nullopt;
    }
    std::optional<Value> record;
    visit_items(false, {static_cast<std::uint32_t>(*position)},
                [&](const std::string&, const Value& value) { record = value; });
    return record;
}

std::vector<std::optional<Value>> SheetModel::cells(const std::vector<std::string>& references) const
{
    std::vector<std::optional<Value>> records(references.size());
    if (m_index == nullptr) {
        for (std::size_t i = 0; i < references.size(); ++i) {
            records[i] = cell(references[i]);
        }
        return records;
    }
    std::vector<std::uint32_t> positions;
    std::vector<std::size_t> slots;
    for (std::size_t i = 0; i < references.size(); ++i) {
        if (const auto position = m_index->find_cell(references[i])) {
            positions.push_back(static_cast<std::uint32_t>(*position));
            slots.push_back(i);
        }
    }
    std::size_t next = 0;
    visit_items(false, positions, [&](const std::string&, const Value& record) { records[slots[next++]] = record; });
    return records;
}

std::optional<Value> SheetModel::row(std::string_view key) const
{
    if (m_index == nullptr) {
        const Value* found = m_fields.find("rows")->get(key);
        return found != nullptr ? std::optional<Value>(*found) : std::nullopt;
    }
    const auto position = m_index->find_row(key);
    if (!position) {
        return std::nullopt;
    }
    std::optional<Value> record;
    visit_items(true, {static_cast<std::uint32_t>(*position)},
                [&](const std::string&, const Value& value) { record = value; });
    return record;
}

void SheetModel::for_each_cell(const Visit& visit) const
{
    if (m_index == nullptr) {
        for (const auto& entry : m_fields.find("cells")->as_map()) {
            visit(entry.key.as_text(), entry.value);
        }
        return;
    }
    visit_items(false, all_items(m_index->cells.size()), visit);
}

void SheetModel::for_each_cell_until(const std::function<bool(const std::string&, const Value&)>& visit) const
{
    if (m_index == nullptr) {
        for (const auto& entry : m_fields.find("cells")->as_map()) {
            if (!visit(entry.key.as_text(), entry.value)) {
                return;
            }
        }
        return;
    }
    bool more = true;
    const std::size_t count = m_index->cells.size();
    for (std::size_t first = 0, size = 8; first < count && more; first += size, size *= 4) {
        std::vector<std::uint32_t> items;
        for (std::size_t i = first; i < std::min(count, first + size); ++i) {
            items.push_back(static_cast<std::uint32_t>(i));
        }
        visit_items(false, items,
                    [&](const std::string& key, const Value& record) { more = more && visit(key, record); });
    }
}

void SheetModel::for_each_row(const Visit& visit) const
{
    if (m_index == nullptr) {
        for (const auto& entry : m_fields.find("rows")->as_map()) {
            visit(entry.key.as_text(), entry.value);
        }
        return;
    }
    visit_items(true, all_items(m_index->rows.size()), visit);
}

std::vector<const base::MapEntry*> entries_in_key_order(const base::Map& map)
{
    std::vector<const base::MapEntry*> entries;
    entries.reserve(map.size());
    for (const auto& entry : map) {
        entries.push_back(&entry);
    }
    std::sort(entries.begin(), entries.end(),
              [](const base::MapEntry* a, const base::MapEntry* b) { return a->key.as_text() < b->key.as_text(); });
    return entries;
}

void SheetModel::for_each_item_in_key_order(bool rows, const Visit& visit) const
{
    if (m_index == nullptr) {
        for (const base::MapEntry* entry : entries_in_key_order(m_fields.find(rows ? "rows" : "cells")->as_map())) {
            visit(entry->key.as_text(), entry->value);
        }
        return;
    }
    const auto& list = rows ? m_index->rows : m_index->cells;
    std::vector<std::pair<std::string, std::uint32_t>> keyed;
    keyed.reserve(list.size());
    for (std::uint32_t i = 0; i < list.size(); ++i) {
        keyed.emplace_back(rows ? m_index->row_key(list[i]) : m_index->cell_key(list[i]), i);
    }
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::uint32_t> positions;
    positions.reserve(keyed.size());
    for (const auto& item : keyed) {
        positions.push_back(item.second);
    }
    keyed = {};
    visit_items(rows, positions, visit);
}

void SheetModel::resolve_shared_formulas()
{
    if (m_index == nullptr) {
        return;
    }
    std::vector<std::string_view> bytes;
    std::vector<std::string> references;
    for (const IndexedItem& item : m_index->cells) {
        if (item.shared_formula()) {
            bytes.push_back(m_bytes.substr(item.bytes.begin, item.bytes.size));
            references.push_back(m_index->cell_key(item));
        }
    }
    if (references.empty()) {
        return;
    }
    for (Value& record : make_records(*m_index, *m_source, m_part_name, false, bytes, *m_context)) {
        Value reference = *record.get("reference");
        m_resolved.set(std::move(reference), std::move(record));
    }
    wps_spreadsheet_scoring::resolve_shared_formulas(m_resolved, std::move(references));
}

namespace {

// Whether two sheets' cell tables read equal bytes into equal records, in full or cell by cell.
class SameReading {
public:
    SameReading(const SheetIndex& first_index, const CellContext& first_context, const SheetIndex& second_index,
                const CellContext& second_context)
        : m_first(first_context), m_second(second_context), m_scanner(first_index),
          m_first_styles(style_list(first_context)), m_second_styles(style_list(second_context))
    {
        // Attribute names are expanded by the namespaces in scope, so equal bytes read alike only under equal ones.
        m_tables = first_index.wrapper_start == second_index.wrapper_start &&
                   first_index.prefixes == second_index.prefixes &&
                   first_index.default_main == second_index.default_main;
        m_dates = first_context.date_1904 == second_context.date_1904;
        const std::size_t common = std::min(m_first_styles.size(), m_second_styles.size());
        bool all_styles = m_first_styles.size() == m_second_styles.size();
        m_same_style.resize(common);
        for (std::size_t index = 0; index < common; ++index) {
            m_same_style[index] = base::strict_equal(m_first_styles[index], m_second_styles[index]) && same_code(index);
            all_styles = all_styles && m_same_style[index];
        }
        // A cell's format may be read against the default one (the first), as a comparison of styles that
        // leaves out what the default format shows does: under different defaults no format reads alike.
        if (!m_same_style.empty() && !m_same_style.front()) {
            m_same_style.assign(common, false);
        }
        m_all = m_tables && m_dates && all_styles &&
                base::strict_equal(first_context.shared_strings, second_context.shared_strings);
    }

    /// Whether two items under one key, at these places of their tables' bytes, have equal records: they are
    /// written with the same bytes and read alike. A shared formula's record is resolved against its group,
    /// which equal bytes do not show.
    bool same_item(std::string_view first_bytes, const IndexedItem& first, std::string_view second_bytes,
                   const IndexedItem& second, bool rows)
    {
        const std::string_view bytes = first_bytes.substr(first.bytes.begin, first.bytes.size);
        if (bytes != second_bytes.substr(second.bytes.begin, second.bytes.size)) {
            return false;
        }
        if (rows) {
            return m_tables; // rows need nothing more than tables parsed alike
        }
        return !first.shared_formula() && !second.shared_formula() && same_cell(bytes);
    }

    /// Whether two shared-string cells under one key, at these places of their tables' bytes, have records that
    /// differ in `value_raw` alone: they are written with the same bytes but for the index of a string that
    /// both tables hold the same (a string table rewritten in the order its cells come, after cells were added
    /// before them), and read alike.
    bool same_but_string_index(std::string_view first_bytes, const IndexedItem& first, std::string_view second_bytes,
                               const IndexedItem& second)
    {
        if (!m_tables || !m_dates || first.shared_formula() || second.shared_formula()) {
            return false;
        }
        const std::string_view one = first_bytes.substr(first.bytes.begin, first.bytes.size);
        const std::string_view two = second_bytes.substr(second.bytes.begin, second.bytes.size);
        const std::optional<std::pair<std::size_t, std::size_t>> one_index = index_digits(one);
        const std::optional<std::pair<std::size_t, std::size_t>> two_index = index_digits(two);
        if (!one_index || !two_index || one.substr(0, one_index->first) != two.substr(0, two_index->first) ||
            one.substr(one_index->second) != two.substr(two_index->second)) {
            return false;
        }
        const CellParts* parts = m_scanner.cell(one);
        if (parts == nullptr || parts->formula || parts->inline_string != nullptr || !parts->value) {
            return false;
        }
        const auto type = attribute(parts->attributes, "t");
        if (!type.has_value() || *type != "s") {
            return false;
        }
        const auto one_string = base::parse_uint32(one.substr(one_index->first, one_index->second - one_index->first));
        const auto two_string = base::parse_uint32(two.substr(two_index->first, two_index->second - two_index->first));
        if (!one_string || !two_string || *one_string >= m_first.shared_strings.size() ||
            *two_string >= m_second.shared_strings.size() ||
            !base::strict_equal(m_first.shared_strings.items()[*one_string],
                                m_second.shared_strings.items()[*two_string])) {
            return false;
        }
        // The rest of the bytes is the same, so is the cell format they name.
        return same_format(*parts);
    }

    /// Whether a cell written with these bytes in both tables has equal records in both.
    bool same_cell(std::string_view bytes)
    {
        if (!m_tables || !m_dates) {
            return false;
        }
        if (m_all) {
            return true;
        }
        const CellParts* parts = m_scanner.cell(bytes);
        if (parts == nullptr) {
            return false;
        }
        if (!same_format(*parts)) {
            return false;
        }
        // A shared-string cell holds the text its value names.
        const auto type = attribute(parts->attributes, "t");
        if (type.has_value() && *type == "s") {
            const auto index = parts->value ? base::parse_uint32(*parts->value) : std::nullopt;
            const bool in_first = index && *index < m_first.shared_strings.size();
            const bool in_second = index && *index < m_second.shared_strings.size();
            if (in_first != in_second || (in_first && !base::strict_equal(m_first.shared_strings.items()[*index],
                                                                          m_second.shared_strings.items()[*index]))) {
                return false;
            }
        }
        return true;
    }

private:
    // Whether the cell format a cell's "s" names is the same in both: the record copies it and evaluates its
    // number format.
    bool same_format(const CellParts& parts) const
    {
        const Value style_id = uint32_attribute(parts.attributes, "s", Value(0));
        if (!style_id.is_int()) {
            return true;
        }
        const auto index = static_cast<std::uint64_t>(style_id.as_int64());
        const bool in_first = index < m_first_styles.size();
        return in_first == (index < m_second_styles.size()) && (!in_first || m_same_style[index]);
    }

    // Where the digits of a cell's only `<v>` element lie in its bytes (no other element may hold a value).
    static std::optional<std::pair<std::size_t, std::size_t>> index_digits(std::string_view bytes)
    {
        const std::size_t open = bytes.find("<v>");
        if (open == std::string_view::npos || bytes.find("<v>", open + 3) != std::string_view::npos) {
            return std::nullopt;
        }
        const std::size_t begin = open + 3;
        std::size_t end = begin;
        while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') {
            ++end;
        }
        if (end == begin || bytes.substr(end, 4) != "</v>") {
            return std::nullopt;
        }
        return std::make_pair(begin, end);
    }

    static const Value::Items& style_list(const CellContext& context)
    {
        static const Value::Items none;
        const Value* list = context.styles.is_map() ? context.styles.get("cell_xfs") : nullptr;
        return list != nullptr && list->is_sequence() ? list->items() : none;
    }

    bool same_code(std::size_t index) const
    {
        const auto& first = m_first.cell_format_codes;
        const auto& second = m_second.cell_format_codes;
        if (index >= first.size() || index >= second.size()) {
            return index >= first.size() && index >= second.size();
        }
        return first[index].id == second[index].id && first[index].code == second[index].code;
    }

    const CellContext& m_first;
    const CellContext& m_second;
    CellScanner m_scanner;
    // The cell formats of both, and which of the formats they both have are equal, number formats included.
    const Value::Items& m_first_styles;
    const Value::Items& m_second_styles;
    std::vector<bool> m_same_style;
    bool m_tables = false;
    bool m_dates = false;
    bool m_all = false;
};

// Two items that a comparison makes records of: positions in their tables, or nothing where one is absent.
struct ItemPair {
    std::string key;
    std::optional<std::uint32_t> first;
    std::optional<std::uint32_t> second;
};

} // namespace

base::Map SheetModel::item_records(bool rows) const
{
    if (m_index == nullptr) {
        return m_fields.find(rows ? "rows" : "cells")->as_map();
    }
    const std::size_t count = rows ? m_index->rows.size() : m_index->cells.size();
    std::vector<base::MapEntry> entries;
    entries.reserve(count);
    visit_items(rows, all_items(count), [&](const std::string& key, const Value& value) {
        entries.push_back({Value(key), value});
    });
    return base::detail::adopt_distinct_entries(std::move(entries));
}

bool for_each_differing_item(const SheetModel* first, const SheetModel* second, bool rows,
                             const DifferingItemVisit& visit, bool string_index_ignored)
{
    const bool indexed =
        (first == nullptr || first->m_index != nullptr) && (second == nullptr || second->m_index != nullptr);
    if (!indexed) {
        // A table read from a tree: every record of both, paired by key.
        const base::Map none;
        const base::Map first_records = first != nullptr ? first->item_records(rows) : none;
        const base::Map second_records = second != nullptr ? second->item_records(rows) : none;
        for (const auto& entry : first_records) {
            if (!visit(entry.key.as_text(), &entry.value, second_records.find(entry.key))) {
                return false;
            }
        }
        for (const auto& entry : second_records) {
            if (!first_records.contains(entry.key) && !visit(entry.key.as_text(), nullptr, &entry.value)) {
                return false;
            }
        }
        return true;
    }
    static const std::vector<IndexedItem> no_items;
    const auto items_of = [rows](const SheetModel* sheet) -> const std::vector<IndexedItem>& {
        return sheet == nullptr ? no_items : (rows ? sheet->m_index->rows : sheet->m_index->cells);
    };
    const auto key_of = [rows](const SheetModel& sheet, const IndexedItem& item) {
        return rows ? sheet.m_index->row_key(item) : sheet.m_index->cell_key(item);
    };
    // The other table's item under the same key; tables of one producer mostly hold it at the same position.
    const auto counterpart = [&](const SheetModel* other, std::size_t position, const IndexedItem& item,
                                 const std::string& key) -> std::optional<std::size_t> {
        if (other == nullptr) {
            return std::nullopt;
        }
        const auto& list = items_of(other);
        if (position < list.size() && item.number() != 0 && list[position].number() == item.number()) {
            return position;
        }
        return rows ? other->m_index->find_row(key) : other->m_index->find_cell(key);
    };
    const auto& first_items = items_of(first);
    const auto& second_items = items_of(second);
    std::optional<SameReading> same;
    if (first != nullptr && second != nullptr) {
        same.emplace(*first->m_index, first->m_source->context, *second->m_index, second->m_source->context);
    }
    std::vector<ItemPair> pairs;
    for (std::size_t i = 0; i < first_items.size(); ++i) {
        const IndexedItem& item = first_items[i];
        std::string key = key_of(*first, item);
        const auto other = counterpart(second, i, item, key);
        if (other && (same->same_item(first->m_bytes, item, second->m_bytes, second_items[*other], rows) ||
                      (string_index_ignored && !rows &&
                       same->same_but_string_index(first->m_bytes, item, second->m_bytes, second_items[*other])))) {
            continue;
        }
        pairs.push_back({std::move(key), static_cast<std::uint32_t>(i),
                         other ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*other)) : std::nullopt});
    }
    for (std::size_t i = 0; i < second_items.size(); ++i) {
        std::string key = key_of(*second, second_items[i]);
        if (!counterpart(first, i, second_items[i], key)) {
            pairs.push_back({std::move(key), std::nullopt, static_cast<std::uint32_t>(i)});
        }
    }
    for (std::size_t begin = 0; begin < pairs.size(); begin += COMPARED_ITEMS) {
        const std::size_t end = std::min(pairs.size(), begin + COMPARED_ITEMS);
        const auto records_of = [&](const SheetModel* sheet, std::optional<std::uint32_t> ItemPair::*side) {
            std::vector<std::uint32_t> positions;
            for (std::size_t i = begin; i < end; ++i) {
                if (const auto position = pairs[i].*side) {
                    positions.push_back(*position);
                }
            }
            std::vector<Value> records;
            records.reserve(positions.size());
            if (!positions.empty()) {
                sheet->visit_items(rows, positions,
                                   [&](const std::string&, const Value& record) { records.push_back(record); });
            }
            return records;
        };
        const std::vector<Value> first_records = records_of(first, &ItemPair::first);
        const std::vector<Value> second_records = records_of(second, &ItemPair::second);
        std::size_t next_first = 0;
        std::size_t next_second = 0;
        for (std::size_t i = begin; i < end; ++i) {
            const Value* mine = pairs[i].first ? &first_records[next_first++] : nullptr;
            const Value* theirs = pairs[i].second ? &second_records[next_second++] : nullptr;
            if (!visit(pairs[i].key, mine, theirs)) {
                return false;
            }
        }
    }
    return true;
}

std::vector<ItemAgainst> items_against(const SheetModel& sheet, const SheetModel* reference, bool rows,
                                       const std::vector<std::string>& keys, bool string_index_ignored)
{
    std::vector<ItemAgainst> found(keys.size());
    if (sheet.m_index == nullptr) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            found[i].record = rows ? sheet.row(keys[i]) : sheet.cell(keys[i]);
        }
        return found;
    }
    const SheetIndex& index = *sheet.m_index;
    std::optional<SameReading> same;
    if (reference != nullptr && reference->m_index != nullptr) {
        same.emplace(index, sheet.m_source->context, *reference->m_index, reference->m_source->context);
    }
    std::vector<std::uint32_t> positions;
    std::vector<std::size_t> slots;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto position = rows ? index.find_row(keys[i]) : index.find_cell(keys[i]);
        if (!position) {
            continue;
        }
        const IndexedItem& item = (rows ? index.rows : index.cells)[*position];
        if (same) {
            const SheetIndex& other = *reference->m_index;
            const auto paired = rows ? other.find_row(keys[i]) : other.find_cell(keys[i]);
            const IndexedItem* counterpart = paired ? &(rows ? other.rows : other.cells)[*paired] : nullptr;
            if (counterpart != nullptr &&
                (same->same_item(sheet.m_bytes, item, reference->m_bytes, *counterpart, rows) ||
                 (string_index_ignored && !rows &&
                  same->same_but_string_index(sheet.m_bytes, item, reference->m_bytes, *counterpart)))) {
                found[i].same = true;
                continue;
            }
        }
        positions.push_back(static_cast<std::uint32_t>(*position));
        slots.push_back(i);
    }
    std::size_t next = 0;
    sheet.visit_items(rows, positions,
                      [&](const std::string&, const Value& record) { found[slots[next++]].record = record; });
    return found;
}

Value SheetModel::to_value() const
{
    return to_value(nullptr);
}

Value SheetModel::to_value(CellContext* own) const
{
    base::Map record = m_fields;
    if (m_index != nullptr) {
        for (const bool rows : {false, true}) {
            std::vector<base::MapEntry> entries;
            entries.reserve(rows ? m_index->rows.size() : m_index->cells.size());
            const Visit keep = [&](const std::string& key, const Value& value) {
                entries.push_back({Value(key), value});
            };
            visit_items(rows, all_items(rows ? m_index->rows.size() : m_index->cells.size()), keep, own);
            // Keys are distinct: the index put every repeated key in the place of its first appearance.
            record.set(rows ? "rows" : "cells", base::detail::adopt_distinct_entries(std::move(entries)));
        }
    }
    return record;
}

} // namespace zedo::wps_spreadsheet_scoring
