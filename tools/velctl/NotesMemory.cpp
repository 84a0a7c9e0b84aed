#include "tools/velctl/NotesMemory.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include <malloc.h>
#include <sys/mman.h>

namespace {

// Below this the faults cost less than growing the heap ahead.
constexpr int64_t LargeFile = int64_t(16) << 20;
// The most the heap grows ahead: a file larger still, or one the reader refuses early, takes no
// more address space than this before its notes need it.
constexpr int64_t MostAhead = int64_t(1) << 30;
constexpr uintptr_t HugePage = uintptr_t(2) << 20;
constexpr int DefaultMmapMax = 65536; // the allocator's own default

} // namespace

void ReserveNotesMemory(int64_t fileSize)
{
    if (fileSize < LargeFile)
        return;
    // The notes take about the file's bytes, a little more for their objects and UTF-8.
    const auto size = static_cast<size_t>(std::min(fileSize + fileSize / 4, MostAhead));
    // Taken from the heap, not mapped apart, and kept there once freed, so the notes' small
    // blocks are cut from it.
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    mallopt(M_MMAP_MAX, 0);
    void* block = std::malloc(size);
    mallopt(M_MMAP_MAX, DefaultMmapMax);
    if (!block)
        return;
    const auto start = (reinterpret_cast<uintptr_t>(block) + HugePage - 1) & ~(HugePage - 1);
    const auto end = (reinterpret_cast<uintptr_t>(block) + size) & ~(HugePage - 1);
    // Only asked for: the pages come as the notes touch them, so nothing is spent up front.
    if (start < end)
        (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    std::free(block);
}
