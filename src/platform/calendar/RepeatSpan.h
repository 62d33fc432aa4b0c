#pragma once

// How far a change to one occurrence of a repeating event or task reaches:
// that occurrence alone, or it and every later one (which splits the series
// unless it is the first). The numbers are the ones callers have always
// passed and recorded.
enum class RepeatSpan : int {
    ThisEvent = 0,
    FutureEvents = 1,
};
