#pragma once

// How the C library's allocator keeps the memory the app frees.
class HeapPolicy
{
public:
    // The app's, set first thing in main(): a few heaps for the reader
    // threads, and blocks of 128 KiB or more mapped on their own, given back
    // to the system whole when freed. glibc would raise that bar to the size
    // of each such block freed (up to 32 MiB): once the store's load frees
    // its large arrays, the launch's later large blocks came from the heaps
    // and left holes there that stayed resident (some 4 MB of its peak).
    // Free memory at a heap's top is kept (up to 32 MiB) for the next
    // blocks, not given back and faulted in again.
    static void applyForApp();

    // While one lives (the contacts import, a delete, Undo or Redo of
    // thousands of records), large blocks come from the heaps and freed
    // memory stays there for reuse, as glibc's raised bar would have it:
    // mapping and faulting in each large block anew cost a large import a
    // sixth of its time, and a large delete a sixth of its event. The app's
    // policy comes back when the last one ends.
    class Roomy
    {
    public:
        Roomy();
        ~Roomy();
        Roomy(const Roomy &) = delete;
        Roomy &operator=(const Roomy &) = delete;
    };
};
