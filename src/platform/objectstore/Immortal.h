#pragma once

#include <new>

// An object made in place at its first use and never destroyed: the file
// layers' registries, which SQLite uses for as long as the process runs (a
// store a static holds is closed at exit, after the statics made later are
// gone). Making it allocates nothing beyond what T's own default
// constructor does (nothing, for an empty map or vector), so a first use
// while memory runs out cannot throw here.
template <typename T> class Immortal
{
public:
    Immortal() { ::new (static_cast<void *>(m_bytes)) T(); }
    Immortal(const Immortal &) = delete;
    Immortal &operator=(const Immortal &) = delete;

    T &operator*() { return *std::launder(reinterpret_cast<T *>(m_bytes)); }
    T *operator->() { return &**this; }

private:
    alignas(T) unsigned char m_bytes[sizeof(T)];
};
