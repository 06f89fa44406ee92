#include "formats/xml_arena.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <mutex>
#include <utility>

namespace zedo::formats {

namespace {

// Under AddressSanitizer blocks are never reused, so that a view kept past its document's end is reported as a
// use after free instead of quietly reading another document's bytes.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool REUSE_BLOCKS = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool REUSE_BLOCKS = false;
#else
constexpr bool REUSE_BLOCKS = true;
#endif
#else
constexpr bool REUSE_BLOCKS = true;
#endif

// Full-size blocks that destroyed documents left behind, for the next large document.
class SpareBlocks {
public:
    std::unique_ptr<char[]> take()
    {
        const std::lock_guard lock(m_mutex);
        if (m_blocks.empty()) {
            return nullptr;
        }
        auto block = std::move(m_blocks.back());
        m_blocks.pop_back();
        return block;
    }

    // Keeps the block when there is room; otherwise it is freed when the caller's pointer goes.
    void give(std::unique_ptr<char[]>& block, std::size_t size)
    {
        const std::lock_guard lock(m_mutex);
        if (REUSE_BLOCKS && (m_blocks.size() + 1) * size <= XmlArena::SPARE_BYTES) {
            m_blocks.push_back(std::move(block));
        }
    }

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<char[]>> m_blocks;
};

SpareBlocks& spare_blocks()
{
    // Never destroyed, so that documents destroyed during static destruction can still hand blocks back.
    static auto* const spare = new SpareBlocks;
    return *spare;
}

} // namespace

XmlArena::~XmlArena() { release(); }

XmlArena::XmlArena(XmlArena&& other) noexcept
    : m_blocks(std::move(other.m_blocks)), m_block_start(std::exchange(other.m_block_start, nullptr)),
      m_next(std::exchange(other.m_next, nullptr)), m_end(std::exchange(other.m_end, nullptr)),
      m_block_size(std::exchange(other.m_block_size, FIRST_BLOCK)), m_reserved(std::exchange(other.m_reserved, 0))
{
    other.m_blocks.clear();
}

XmlArena& XmlArena::operator=(XmlArena&& other) noexcept
{
    if (this != &other) {
        release();
        m_blocks = std::move(other.m_blocks);
        other.m_blocks.clear();
        m_block_start = std::exchange(other.m_block_start, nullptr);
        m_next = std::exchange(other.m_next, nullptr);
        m_end = std::exchange(other.m_end, nullptr);
        m_block_size = std::exchange(other.m_block_size, FIRST_BLOCK);
        m_reserved = std::exchange(other.m_reserved, 0);
    }
    return *this;
}

void XmlArena::release()
{
    for (Block& block : m_blocks) {
        if (block.size == LARGEST_BLOCK) {
            spare_blocks().give(block.bytes, block.size);
        }
    }
    m_blocks.clear();
}

char* XmlArena::new_block(std::size_t size)
{
    const std::size_t block_size = std::max(size, m_block_size);
    m_block_size = std::min(m_block_size * 2, LARGEST_BLOCK);
    std::unique_ptr<char[]> bytes = block_size == LARGEST_BLOCK ? spare_blocks().take() : nullptr;
    if (bytes == nullptr) {
        // Left uninitialised: every byte handed out is written before it is read, and zeroing would touch
        // memory the document may never use.
        bytes = std::make_unique_for_overwrite<char[]>(block_size);
    }
    m_block_start = bytes.get();
    m_blocks.push_back({std::move(bytes), block_size});
    m_reserved += block_size;
    m_next = m_block_start;
    m_end = m_block_start + block_size;
    return m_block_start;
}

void* XmlArena::allocate_in_new_block(std::size_t size, std::size_t align)
{
    // Blocks come from operator new, aligned for any fundamental type, so the start needs no padding.
    assert(align <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    (void)align;
    char* start = new_block(size);
    m_next = start + size;
    return start;
}

std::string_view XmlArena::copy(std::string_view bytes)
{
    if (bytes.empty()) {
        return {};
    }
    char* start = static_cast<char*>(allocate_bytes(bytes.size(), 1));
    std::memcpy(start, bytes.data(), bytes.size());
    return {start, bytes.size()};
}

char* XmlArena::extend(char* run, std::size_t run_size, std::string_view bytes)
{
    if (bytes.empty()) {
        return run;
    }
    if (run == nullptr) {
        return const_cast<char*>(copy(bytes).data());
    }
    assert(run + run_size == m_next);
    if (static_cast<std::size_t>(m_end - m_next) >= bytes.size()) {
        std::memcpy(m_next, bytes.data(), bytes.size());
        m_next += bytes.size();
        return run;
    }
    // Doubling the room on every move keeps a long run's copying linear in its length.
    const bool run_owns_block = run == m_block_start;
    char* moved = new_block(2 * (run_size + bytes.size()));
    std::memcpy(moved, run, run_size);
    std::memcpy(moved + run_size, bytes.data(), bytes.size());
    m_next = moved + run_size + bytes.size();
    if (run_owns_block) {
        // Nothing else lives in the old block, so it goes rather than lingering as a stale copy.
        const auto old = m_blocks.end() - 2;
        m_reserved -= old->size;
        if (old->size == LARGEST_BLOCK) {
            spare_blocks().give(old->bytes, old->size);
        }
        m_blocks.erase(old);
    }
    return moved;
}

} // namespace zedo::formats
