#pragma once

#include <cstddef>

// Running out of memory, on cue: while armed, the allocation through the
// global operator new that comes after `skip` others fails once with
// std::bad_alloc, on the thread that armed it or on any other thread, as
// asked. A test program that uses it replaces operator new for the whole
// program (this file's source is then linked in); unarmed, every
// allocation goes through as usual.
class FailingAllocations
{
public:
    enum class On { ThisThread, OtherThreads };
    // Only allocations of at least minSize bytes count (and fail): the small
    // ones inside Qt's containers, some in code that may not throw, are left
    // alone; where a real shortage would end the process anyway.
    static void arm(std::size_t skip, On on, std::size_t minSize = 0);
    static void disarm();
    // Whether the armed failure has come (cleared by arm()).
    static bool failed();
};
