#pragma once
// Advice to the system about a block of memory.
#include <cstddef>
#include <vector>

// The size of a large page (on x86-64 Linux).
inline constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;

// The block (fresh, about to be written whole, several megabytes) is mapped in
// large pages where the system allows: it is then filled in a few steps
// instead of one for every 4 KB page it touches. Does nothing on a block
// smaller than a large page, or where the system gives no such advice.
void PreferLargePages(void* data, std::size_t bytes);

// How many items of `itemBytes` to reserve for at least `items` of them so
// that the block the allocator maps for them is whole large pages: the system
// then lays it on a large page's boundary, and PreferLargePages covers all of
// it. A block under a large page keeps `items`.
std::size_t LargePageItems(std::size_t items, std::size_t itemBytes);

// While one lives, the memory the process's heap takes from the system is
// taken in large steps and advised to large pages, so that a great many
// small blocks made at once (the cells of a score being read) fill large
// pages instead of faulting in every 4 KB page. Follow() advises what the
// heap took since the last call; call it between batches of blocks.
class TLargePageHeap {
public:
    TLargePageHeap();
    ~TLargePageHeap();
    TLargePageHeap(const TLargePageHeap&) = delete;
    TLargePageHeap& operator=(const TLargePageHeap&) = delete;
    void Follow();

private:
    char* advised_ = nullptr; // the heap's end up to which it is advised
};

// While one lives, the next block of `bytes` (a large page or more) that the
// heap makes at its own end starts on a large page's boundary, and the large
// pages it will lie in are advised before anything touches them: a page
// touched first is mapped small, and no large page is laid over it then, so a
// block that shared its first or last large page with other memory would fill
// that part 4 KB at a time. Make that one block while it lives. A block the
// heap takes from memory it already holds, or mapped on its own, is left
// where it lies.
class TLargePageBlock {
public:
    explicit TLargePageBlock(std::size_t bytes);
    ~TLargePageBlock();
    TLargePageBlock(const TLargePageBlock&) = delete;
    TLargePageBlock& operator=(const TLargePageBlock&) = delete;

private:
    TLargePageHeap heap_;
    void* spacer_ = nullptr; // the room before the block's first large page
};

// Reserves room for at least `items` in `list` (see LargePageItems), in a
// block of whole large pages from a large page's boundary where it is fresh
// memory.
template <class T>
void ReserveInLargePages(std::vector<T>& list, std::size_t items) {
    const std::size_t n = LargePageItems(items, sizeof(T));
    {
        TLargePageBlock block(n * sizeof(T));
        list.reserve(n);
    }
    PreferLargePages(list.data(), list.capacity() * sizeof(T));
}
