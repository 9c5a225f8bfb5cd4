#include "platform/core/TQMemory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <unistd.h>
#endif

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {
constexpr std::uintptr_t kLargePage = kLargePageBytes;
constexpr std::uintptr_t kPage = 4096;
// What the allocator adds to a large block it maps on its own: its header
// before the block, and its rounding of the size.
constexpr std::size_t kAllocatorBytes = 32;
} // namespace

std::size_t LargePageItems(std::size_t items, std::size_t itemBytes) {
    if (itemBytes == 0 || itemBytes >= kPage || items * itemBytes < kLargePage)
        return items;
    const std::size_t pages = (items * itemBytes + kAllocatorBytes + kLargePage - 1) / kLargePage;
    return (pages * kLargePage - kAllocatorBytes) / itemBytes;
}

void PreferLargePages(void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t end = begin + bytes;
    std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
    std::uintptr_t last = end & ~(kLargePage - 1);
    // A block that starts or ends within a page of a large page's boundary
    // shares that page only with its allocator's own bytes: the large page
    // there is the block's too.
    if (first - begin >= kLargePage - kPage)
        first -= kLargePage;
    if (last + kLargePage - end < kPage)
        last += kLargePage;
    if (data && last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE); // advice only: a refusal changes nothing
#else
    (void)data;
    (void)bytes;
#endif
}

namespace {
// The heap's step while a TLargePageHeap lives, and the allocator's own.
constexpr int kLargeHeapStep = 64 << 20;
constexpr int kHeapStep = 128 << 10;
} // namespace

TLargePageHeap::TLargePageHeap() {
#if defined(__linux__) && defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    ::mallopt(M_TOP_PAD, kLargeHeapStep);
    advised_ = static_cast<char*>(::sbrk(0));
    if (advised_ == reinterpret_cast<char*>(-1))
        advised_ = nullptr;
#endif
}

TLargePageHeap::~TLargePageHeap() {
#if defined(__linux__) && defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    ::mallopt(M_TOP_PAD, kHeapStep);
#endif
}

void TLargePageHeap::Follow() {
#if defined(__linux__) && defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    if (!advised_)
        return;
    char* end = static_cast<char*>(::sbrk(0));
    if (end == reinterpret_cast<char*>(-1) || end <= advised_)
        return;
    // From the large page the last advice ended in: what the heap took since
    // lies beyond it and has not been touched but for its first bytes.
    const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(advised_) & ~(kLargePage - 1);
    ::madvise(reinterpret_cast<void*>(from), reinterpret_cast<std::uintptr_t>(end) - from, MADV_HUGEPAGE);
    advised_ = end;
#endif
}

namespace {
// A block from the heap starts this far past the start of its free memory;
// one of n bytes takes n and kBlockOverhead of it, rounded up to 16 bytes.
constexpr std::uintptr_t kBlockHeader = 2 * sizeof(std::size_t);
constexpr std::uintptr_t kBlockOverhead = sizeof(std::size_t);
} // namespace

TLargePageBlock::TLargePageBlock(std::size_t bytes) {
#if defined(__linux__) && defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    if (bytes < kLargePageBytes)
        return;
    // The heap's free memory at its end: a block from it starts at `first`.
    // The heap has written the start of that memory; a block made there
    // writes just past its own end where the free memory then starts.
    const auto end = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    const std::uintptr_t top = ::mallinfo2().keepcost;
    if (end == static_cast<std::uintptr_t>(-1) || top < kBlockHeader || top > end)
        return;
    const std::uintptr_t first = end - top + kBlockHeader;
    std::uintptr_t written = first;
    if (top < bytes + 2 * kLargePage + kPage) {
        // Too little: the heap grows now, for a block a page larger than its
        // free memory, which it marks just past its old end, before the
        // advice (a page touched there is laid 4 KB at a time). The old end
        // mostly lies in the large page the heap has written already.
        void* grow = std::malloc(top + kPage);
        const auto at = reinterpret_cast<std::uintptr_t>(grow);
        const bool grew = at == first && reinterpret_cast<std::uintptr_t>(::sbrk(0)) > end;
        std::free(grow);
        if (!grew)
            return; // the block comes from memory the heap holds elsewhere
        written = first + top + kPage + kBlockHeader;
    }
    heap_.Follow();
    // The block starts on the first boundary past every page written; the
    // room before it is set aside until the block is made, and free for
    // other blocks then.
    const std::uintptr_t start = (std::max(first + kPage, written) + kLargePage - 1) & ~(kLargePage - 1);
    ::madvise(reinterpret_cast<void*>(start), (bytes + kLargePage - 1) & ~(kLargePage - 1), MADV_HUGEPAGE);
    spacer_ = std::malloc(start - first - kBlockOverhead);
#else
    (void)bytes;
#endif
}

TLargePageBlock::~TLargePageBlock() { std::free(spacer_); }
