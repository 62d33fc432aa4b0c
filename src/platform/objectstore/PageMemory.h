#pragma once

#include <cstddef>

// Fresh memory is mapped page by page as it is first written: one fault (a
// trap into the system) per 4 KiB page, which in a virtual machine costs
// more than filling the page. A large array about to be filled at once is
// mapped in one call instead.
class PageMemory
{
public:
    // Maps the pages of [begin, begin + bytes) for writing; their contents are
    // unchanged. Ranges under a few pages, and systems without the call, are
    // left to fault as usual.
    static void prefault(const void *begin, size_t bytes);
    // Gives the pages wholly inside [begin, begin + bytes) back to the
    // system (the others hold other data). The memory must be private and
    // anonymous (the heap's): a page given back reads as zero when next
    // touched, and costs nothing until then.
    static void giveBack(void *begin, size_t bytes);
    // Makes [begin, begin + bytes) read as zero at no cost for its whole
    // pages (given back as above); the bytes it has of the pages at its ends
    // are written. The same kind of memory as giveBack's.
    static void clear(void *begin, size_t bytes);

    // The size of the system's large pages (where it offers them): a block of
    // at least this size laid on them is mapped with a few faults instead of
    // one per 4 KiB page.
    static constexpr size_t kLargePage = size_t(2) << 20;
    static constexpr size_t roundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }
};
