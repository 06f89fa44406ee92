#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace zedo::formats {

/// A bump allocator that owns every byte of one parsed document: elements, attributes, child lists, names and
/// character data. Blocks never move, so pointers into them stay valid as long as the arena lives; what is
/// placed in it must be trivially destructible, because the arena frees its blocks without running
/// destructors (which also keeps destroying a deep tree free of recursion).
///
/// Full-size blocks of a destroyed arena go to a process-wide spare list (at most SPARE_BYTES), from which
/// the next large document takes its blocks: memory fresh from the system costs a page fault per page on
/// first touch, which for a large document costs about as much as building its tree. Builds with
/// AddressSanitizer reuse nothing, so that a view outliving its document is caught.
class XmlArena {
public:
    /// What the spare list keeps at most once every document is gone.
    static constexpr std::size_t SPARE_BYTES = 64u << 20;

    XmlArena() = default;
    ~XmlArena();
    XmlArena(XmlArena&& other) noexcept;
    XmlArena& operator=(XmlArena&& other) noexcept;
    XmlArena(const XmlArena&) = delete;
    XmlArena& operator=(const XmlArena&) = delete;

    /// Uninitialised room for `count` objects of type T, aligned for T.
    template <typename T> T* allocate(std::size_t count = 1)
    {
        return static_cast<T*>(allocate_bytes(count * sizeof(T), alignof(T)));
    }

    /// Uninitialised room for `size` bytes with the given alignment (a power of two).
    void* allocate_bytes(std::size_t size, std::size_t align)
    {
        const std::size_t pad = (0 - reinterpret_cast<std::uintptr_t>(m_next)) & (align - 1);
        if (static_cast<std::size_t>(m_end - m_next) >= pad + size) {
            char* start = m_next + pad;
            m_next = start + size;
            return start;
        }
        return allocate_in_new_block(size, align);
    }

    /// A copy of `bytes` held by the arena.
    std::string_view copy(std::string_view bytes);

    /// Appends `bytes` to `run`, which must be the arena's latest allocation (`run_size` bytes long). The run
    /// stays one contiguous stretch: when it no longer fits its block it moves to a new one. Returns where
    /// the run now starts.
    char* extend(char* run, std::size_t run_size, std::string_view bytes);

    /// The bytes held in blocks, used or not.
    std::size_t reserved_bytes() const { return m_reserved; }

private:
    struct Block {
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
    };

    void* allocate_in_new_block(std::size_t size, std::size_t align);
    // Starts a block of at least `size` bytes and makes it the current one.
    char* new_block(std::size_t size);
    // Hands full-size blocks to the spare list and frees the rest.
    void release();

    // Blocks grow from small, so that the many small documents of a package stay small, to a size at which
    // the cost of asking for memory no longer shows.
    static constexpr std::size_t FIRST_BLOCK = 8u << 10;
    static constexpr std::size_t LARGEST_BLOCK = 1u << 20;

    std::vector<Block> m_blocks;
    char* m_block_start = nullptr;
    char* m_next = nullptr;
    char* m_end = nullptr;
    std::size_t m_block_size = FIRST_BLOCK;
    std::size_t m_reserved = 0;
};

} // namespace zedo::formats
