#pragma once

// How far a change to one occurrence of a repeating event or task reaches:
// that occurrence alone, or it and every later one (which splits the series
// unless it is the first). The numbers are the ones callers have always
// passed and recorded.
enum class RepeatSpan : int {
    ThisEvent = 0,
    FutureEvents = 1,
};

// The span a recorded number stands for; an unknown number reaches the later
// occurrences too, as every recorded number but this event's always did.
inline RepeatSpan repeatSpanFromNumber(int number)
{
    return number == static_cast<int>(RepeatSpan::ThisEvent) ? RepeatSpan::ThisEvent : RepeatSpan::FutureEvents;
}

inline int repeatSpanNumber(RepeatSpan span)
{
    return static_cast<int>(span);
}
