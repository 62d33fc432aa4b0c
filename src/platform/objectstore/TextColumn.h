#pragma once

#include "platform/objectstore/ColumnAllocator.h"
#include "platform/objectstore/PageMemory.h"

#include <QString>
#include <algorithm>
#include <atomic>
#include <vector>

// The values of one text attribute across the records of a kind: per slot a
// 4-byte number naming its text in a list of texts (0, the list's first
// entry, is the absent text, a null QString). Most text attributes are absent
// in most records: they cost 4 bytes a record instead of a QString's 24.
// A present text, the empty one too, has an entry of its own; a slot whose
// text goes absent gives its entry back for the next present one.
class TextColumn
{
public:
    // Reads the values slot by slot, as a pointer to QStrings would be read.
    class Values
    {
    public:
        Values() = default;
        const QString &operator[](quint32 slot) const { return m_texts[m_ids[slot]]; }
        // The column's version when these values were taken (see version()).
        quint64 version() const { return m_version; }

    private:
        friend class TextColumn;
        Values(const quint32 *ids, const QString *texts, quint64 version)
            : m_ids(ids), m_texts(texts), m_version(version)
        {
        }
        const quint32 *m_ids = nullptr;
        const QString *m_texts = nullptr;
        quint64 m_version = 0;
    };

    // The slots' numbers take their room from block when it has some.
    explicit TextColumn(ColumnBlock *block = nullptr)
        : m_ids(ColumnAllocator<quint32>(block)), m_texts(1), m_version(nextVersion())
    {
    }

    // A null QString when absent. Valid until the next change of the column.
    const QString &operator[](quint32 slot) const { return m_texts[m_ids[slot]]; }
    bool isNull(quint32 slot) const { return m_ids[slot] == 0; }
    Values values() const { return Values(m_ids.data(), m_texts.data(), m_version); }
    // A number no other column, and no earlier state of this one, has had:
    // every change of a slot's text gives a new one, so a reader that keeps
    // something per slot (the title order) sees that nothing changed without
    // reading the texts. Slots added absent at the end leave it as it is.
    quint64 version() const { return m_version; }
    size_t size() const { return m_ids.size(); }
    size_t capacity() const { return m_ids.capacity(); }

    // A null value makes the slot's text absent.
    void set(quint32 slot, const QString &value);
    void set(quint32 slot, QString &&value);
    // The slot's text, the slot left absent.
    QString take(quint32 slot);

    void appendAbsent() { m_ids.push_back(0); }
    void appendAbsent(size_t count)
    {
        m_ids.reserve(m_ids.size() + count);
        PageMemory::prefault(m_ids.data() + m_ids.size(), count * sizeof(quint32));
        m_ids.resize(m_ids.size() + count, 0);
    }
    // count more slots whose numbers are not written yet: fillAbsent()
    // writes them (see AttributeColumns::growUnfilled).
    void appendUnfilled(size_t count) { m_ids.resize(m_ids.size() + count); }
    void fillAbsent(size_t from, size_t count) { std::fill_n(m_ids.data() + from, count, 0u); }
    // Moves every present text of `part` to this column's slot at + its
    // slot there (each absent here), as set(at + i, part.take(i)) would,
    // in one pass; `part` is left empty.
    void adopt(TextColumn &&part, quint32 at);
    // Drops the slots from `count` on.
    void truncate(size_t count);
    void reserve(size_t count) { m_ids.reserve(count); }
    // When no slot has a text: the slots' numbers give their pages back
    // (they read as 0, absent, again) and the room kept for texts goes.
    void release();
    void reserveTexts(size_t texts) { m_texts.reserve(texts + 1); }

private:
    static quint64 nextVersion()
    {
        static std::atomic<quint64> last{0};
        return last.fetch_add(1, std::memory_order_relaxed) + 1;
    }
    quint32 entryFor(quint32 slot);

    std::vector<quint32, ColumnAllocator<quint32>> m_ids;
    std::vector<QString> m_texts;  // [0]: the absent text
    std::vector<quint32> m_unused; // entries given back
    quint64 m_version;
};
