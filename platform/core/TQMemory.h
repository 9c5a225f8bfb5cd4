#pragma once
// Advice to the system about a block of memory.
#include <cstddef>

// The block (fresh, about to be written whole, several megabytes) is mapped in
// large pages where the system allows: it is then filled in a few steps
// instead of one for every 4 KB page it touches. Does nothing on a block
// smaller than a large page, or where the system gives no such advice.
void PreferLargePages(void* data, std::size_t bytes);
