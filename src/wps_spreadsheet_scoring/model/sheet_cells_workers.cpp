// The sheets of a workbook model: many cell and row records made on the worker pool, a chunk at a time ahead of
// the visit that takes them in order.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>

#include "base/worker_pool.h"

#include "wps_spreadsheet_scoring/model/cell_source.h"
#include "wps_spreadsheet_scoring/model/workbook_model.h"
#include "wps_spreadsheet_scoring/package/sheet_index.h"

namespace zedo::wps_spreadsheet_scoring {

namespace {

using base::Value;
using Visit = std::function<void(const std::string&, const Value&)>;

// The most threads that make one visit's records, the visiting one included: the cores of a student's laptop.
// More gain little, since the visit itself goes on one thread, and on a busy machine they only take turns.
constexpr std::size_t VISIT_THREADS = 4;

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

} // namespace zedo::wps_spreadsheet_scoring
