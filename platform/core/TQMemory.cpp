#include "platform/core/TQMemory.h"

#include <cstdint>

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
