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
};
