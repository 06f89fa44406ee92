// Linked into every program that uses mimalloc: from the start, its segments are asked for in 2 MiB pages.
//
// A bank or a workbook model is a tree of several hundred thousand small blocks spread over a hundred megabytes
// or more; with 4 KiB pages, building, walking and freeing it misses the address-translation cache all the way.
// With 2 MiB pages (transparent huge pages where the kernel allows them, else ordinary pages) reading the 10 MB
// bank is about a tenth faster. The cost is resident memory rounded up to 2 MiB per heap segment, a few
// megabytes for a whole run.
#include <mimalloc.h>

namespace {

const bool large_pages_enabled = [] {
    mi_option_enable(mi_option_large_os_pages);
    return true;
}();

} // namespace
