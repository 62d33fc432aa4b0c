#pragma once

#include <cstddef>
#include <memory>
#include <vector>

class Record;
struct EntityDescription;

// The records of one kind, made in large blocks instead of one allocation
// each, with their to-many sets beside them. A record keeps its address for
// the arena's whole life (callers hold Record *); records are destroyed
// only with their arena. At load the arena is sized for the kind's rows, so
// a large kind takes a few blocks instead of a hundred thousand allocations.
class RecordArena
{
public:
    explicit RecordArena(const EntityDescription &entity);
    ~RecordArena();
    RecordArena(const RecordArena &) = delete;
    RecordArena &operator=(const RecordArena &) = delete;

    // Room for n more records without a new block.
    void reserve(size_t n);
    // A new record of the kind with empty to-many sets (not yet given to a
    // store); nullptr when the kind makes none.
    Record *make();
    // Every record made, in the order made.
    const std::vector<Record *> &records() const { return m_records; }

    // A run of n records made index by index, possibly by several threads at
    // once (each index by one of them, nothing else made meanwhile); they lie
    // in the arena, and in records(), in index order. False, and no run, for
    // a kind made by a factory.
    bool beginRun(size_t n);
    Record *makeInRun(size_t index);
    // Ends the run: every index must have been made.
    void endRun();

private:
    struct Block {
        std::byte *memory = nullptr;
        size_t capacity = 0; // records
        size_t used = 0;
    };
    std::byte *nextSlot();
    Record *placeAt(std::byte *slot);
    void addBlock(size_t capacity);

    const EntityDescription *m_entity;
    size_t m_setsOffset = 0; // where a slot's to-many sets start
    size_t m_stride = 0;     // bytes per slot
    std::vector<Block> m_blocks;
    std::vector<Record *> m_records;
    size_t m_runFirst = 0; // the run's first index in m_records
    size_t m_runSize = 0;
    // Kinds described by a factory only: their records are allocated one by
    // one (their to-many sets still sit in the arena's slots).
    std::vector<std::unique_ptr<Record>> m_made;
};
