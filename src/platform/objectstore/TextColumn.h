#pragma once

#include "platform/objectstore/ColumnAllocator.h"
#include "platform/objectstore/GrowingBlock.h"
#include "platform/objectstore/PageMemory.h"

#include <QAnyStringView>
#include <QString>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <vector>

// The values of one text attribute across the records of a kind: per slot a
// 4-byte number naming its text in a list of entries (0 is the absent text,
// a null QString). Most text attributes are absent in most records: they
// cost 4 bytes a record instead of a QString's 24. A present text, the empty
// one too, has an entry of its own; a slot whose text goes absent gives its
// entry back for the next present one.
//
// The texts are kept in one of two forms:
// - packed (the default): the characters of every text in one block of
//   bytes, a text of Latin-1 characters at one byte a character, any other
//   as UTF-16; an entry is where and how long. A read makes a QString of its
//   own. About a third of the memory of a QString per text (its 24 bytes,
//   its heap block's header, terminator and malloc's rounding).
// - strings (keepStrings()): a QString per entry, read by reference. For
//   the texts whose readers keep them, or their data's address, across
//   later reads (the title order, a scan telling equal shared texts apart).
class TextColumn
{
public:
    // Where a packed text lies: its first byte in the block, its length in
    // characters and whether they are UTF-16 (two bytes each).
    struct Entry {
        static constexpr quint32 Wide = 0x80000000u;
        static constexpr quint32 Unused = 0xffffffffu; // given back (size)
        quint32 offset = 0;
        quint32 size = 0;
        qsizetype length() const { return qsizetype(size & ~Wide); }
        size_t bytes() const { return size_t(length()) * ((size & Wide) ? 2 : 1); }
    };

    // Reads the values slot by slot, as a pointer to texts would be read.
    // Valid until the next change of the column.
    class Values
    {
    public:
        Values() = default;
        bool isNull(quint32 slot) const { return m_ids[slot] == 0; }
        // Any form: a copy of the slot's text.
        QString text(quint32 slot) const
        {
            const quint32 id = m_ids[slot];
            if (m_strings || id == 0)
                return m_strings ? m_strings[id] : QString();
            return unpack(m_entries[id], m_bytes);
        }
        // The strings form only (see keepStrings()).
        const QString &operator[](quint32 slot) const
        {
            if (!m_strings) [[unlikely]]
                refOfPackedText();
            return m_strings[m_ids[slot]];
        }
        // The column's version when these values were taken (see version()).
        quint64 version() const { return m_version; }

    private:
        friend class TextColumn;
        const quint32 *m_ids = nullptr;
        const QString *m_strings = nullptr; // nullptr: packed
        const Entry *m_entries = nullptr;
        const char *m_bytes = nullptr;
        quint64 m_version = 0;
    };

    // The slots' numbers take their room from block when it has some.
    explicit TextColumn(ColumnBlock *block = nullptr)
        : m_ids(ColumnAllocator<quint32>(block)), m_entries(1), m_version(nextVersion())
    {
    }

    // Keeps the texts as QStrings (see above). Only while no slot has a text.
    void keepStrings();
    bool keepsStrings() const { return m_keepsStrings; }

    // A copy of the slot's text, a null QString when absent.
    QString operator[](quint32 slot) const
    {
        const quint32 id = m_ids[slot];
        if (m_keepsStrings || id == 0)
            return m_keepsStrings ? m_strings[id] : QString();
        return unpack(m_entries[id], m_bytes.data());
    }
    // The strings form only: the stored text without a copy, valid until
    // the next change of the column.
    const QString &ref(quint32 slot) const
    {
        if (!m_keepsStrings) [[unlikely]]
            refOfPackedText();
        return m_strings[m_ids[slot]];
    }
    bool isNull(quint32 slot) const { return m_ids[slot] == 0; }
    // The slot's present text as it is kept, without a copy: Latin-1 or
    // UTF-16; valid until the next change of the column. What a save binds
    // to its statements. nullopt for an absent text, and for a UTF-16 one
    // packed at an odd address (read it with operator[]).
    std::optional<QAnyStringView> stored(quint32 slot) const
    {
        const quint32 id = m_ids[slot];
        if (id == 0)
            return std::nullopt;
        if (m_keepsStrings)
            return QAnyStringView(m_strings[id]);
        const Entry &e = m_entries[id];
        const char *at = m_bytes.data() + e.offset;
        if (!(e.size & Entry::Wide))
            return QAnyStringView(QLatin1StringView(at, e.length()));
        if (reinterpret_cast<quintptr>(at) % alignof(char16_t) != 0)
            return std::nullopt;
        return QAnyStringView(QStringView(reinterpret_cast<const char16_t *>(at), e.length()));
    }
    Values values() const
    {
        Values v;
        v.m_ids = m_ids.data();
        v.m_strings = m_keepsStrings ? m_strings.data() : nullptr;
        v.m_entries = m_entries.data();
        v.m_bytes = m_bytes.data();
        v.m_version = m_version;
        return v;
    }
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
    // A present text from its UTF-8 bytes (a file's); ASCII goes into the
    // packed form without a QString made first.
    void setUtf8(quint32 slot, const char *utf8, qsizetype size);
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
    // in one pass; `part` is left empty, in its form.
    void adopt(TextColumn &&part, quint32 at);
    // Drops the slots from `count` on.
    void truncate(size_t count);
    void reserve(size_t count) { m_ids.reserve(count); }
    // Room for the texts of `parts` (columns about to be adopted) beside
    // this column's own: each adoption then moves its texts in without
    // moving the ones already here to a larger block.
    void reserveForAdopting(const std::vector<const TextColumn *> &parts);
    // When no slot has a text: the slots' numbers give their pages back
    // (they read as 0, absent, again) and the room kept for texts goes.
    void release();
    void reserveTexts(size_t texts);

    // How many slots have a text.
    size_t textCount() const
    {
        return (m_keepsStrings ? m_strings.size() : m_entries.size()) - 1 - m_unused.size();
    }
    // The packed form's bytes, used and given back (not yet reused).
    size_t packedBytes() const { return m_bytes.size(); }
    size_t unusedBytes() const { return m_unusedBytes; }

    // A reference asked of packed texts: there is none to give, a fault of
    // the caller (read text() or keep the attribute's texts as strings).
    [[noreturn]] static void refOfPackedText();

private:
    static quint64 nextVersion()
    {
        static std::atomic<quint64> last{0};
        return last.fetch_add(1, std::memory_order_relaxed) + 1;
    }
    static QString unpack(const Entry &e, const char *bytes)
    {
        const qsizetype n = e.length();
        if (n == 0)
            return QString(QLatin1String("")); // present, empty
        if (!(e.size & Entry::Wide))
            return QString::fromLatin1(bytes + e.offset, n);
        QString s(n, Qt::Uninitialized);
        std::memcpy(s.data(), bytes + e.offset, size_t(n) * 2);
        return s;
    }
    quint32 entryFor(quint32 slot);
    void giveBack(quint32 id);
    // Room for `bytes` more at the end of the packed block: its offset.
    quint32 room(size_t bytes);
    void pack(quint32 id, QStringView value);
    void compactIfWasteful();

    std::vector<quint32, ColumnAllocator<quint32>> m_ids;
    bool m_keepsStrings = false;
    std::vector<QString> m_strings; // strings form; [0]: the absent text
    GrowingBlock<Entry> m_entries; // packed form; [0]: the absent text
    GrowingBlock<char> m_bytes;    // packed form's characters
    size_t m_unusedBytes = 0;       // of m_bytes, no entry's any more
    std::vector<quint32> m_unused;  // entries given back
    quint64 m_version;
};
