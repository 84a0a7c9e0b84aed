#include "tools/velctl/NotesMemory.h"

#include <climits>
#include <cstdlib>

#include <malloc.h>
#include <sys/mman.h>

namespace {

// Below this the faults cost less than growing the heap ahead.
constexpr int64_t LargeFile = int64_t(16) << 20;
constexpr uintptr_t HugePage = uintptr_t(2) << 20;
constexpr int DefaultMmapMax = 65536; // the allocator's own default

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14; an older kernel refuses it, and faults as before
#endif

} // namespace

void ReserveNotesMemory(int64_t fileSize)
{
    if (fileSize < LargeFile)
        return;
    // The notes take about the file's bytes, a little more for their objects and UTF-8.
    const auto size = static_cast<size_t>(fileSize + fileSize / 4);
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
    if (start < end) {
        void* huge = reinterpret_cast<void*>(start);
        (void)madvise(huge, end - start, MADV_HUGEPAGE);
        (void)madvise(huge, end - start, MADV_POPULATE_WRITE);
    }
    std::free(block);
}
