/*
 * Stores a column of texts through two steps: a slot holds a number, and the number names an
 * entry, which is a QString or a place in one block of bytes. Writing gets a number from
 * entryFor() and then fills the entry; taking a text gives the number back for reuse. In the
 * packed form the bytes of replaced and taken texts are only counted, until compactIfWasteful()
 * copies the rest into a new block. Each changed text gives the column a new version.
 */
#include "platform/objectstore/TextColumn.h"

#include <QStringView>
#include <limits>
#include <stdexcept>

namespace
{
// Bytes given back are reused by packing the block afresh once they are
// this many and more than those still used.
constexpr size_t kLeastRepacked = 64 * 1024;
} // namespace

void TextColumn::keepStrings()
{
    if (m_keepsStrings)
        return;
    // Entry 0 and the ones given back are all there are: no text is in use.
    Q_ASSERT(m_entries.size() == 1 + m_unused.size());
    m_keepsStrings = true;
    m_entries = {};
    m_bytes = {};
    m_unusedBytes = 0;
    // These numbers named packed entries; the strings are numbered from 1 again.
    m_unused.clear();
    // String 0 stays null, so a slot numbered 0 can be read by reference like the others.
    m_strings.assign(1, QString());
}

void TextColumn::refOfPackedText()
{
    qFatal(
        "A packed text was read by reference: read it with text(), or keep its attribute's texts as strings");
}

// Gives the slot's number, first assigning one if the slot is absent: the last one given back, or
// else a new one at the end. The caller must then fill the entry.
quint32 TextColumn::entryFor(quint32 slot)
{
    quint32 &id = m_ids[slot];
    if (id != 0)
        return id;
    if (!m_unused.empty()) {
        id = m_unused.back();
        m_unused.pop_back();
    } else if (m_keepsStrings) {
        id = quint32(m_strings.size());
        m_strings.emplace_back();
    } else {
        id = quint32(m_entries.size());
        // Unused tells pack() that there are no old bytes to reuse or count.
        m_entries.push_back({0, Entry::Unused});
    }
    return id;
}

// Takes the number of an entry in use and leaves the slot alone: the caller must set the slot to
// 0, or two slots could come to share an entry.
void TextColumn::giveBack(quint32 id)
{
    if (m_keepsStrings) {
        m_strings[id] = QString();
    } else {
        // Counted before the entry is overwritten, since its size is lost then.
        m_unusedBytes += m_entries[id].bytes();
        m_entries[id] = {0, Entry::Unused};
    }
    m_unused.push_back(id);
}

quint32 TextColumn::room(size_t bytes)
{
    const size_t at = m_bytes.size();
    // Offsets have 32 bits. Subtracting on the right keeps the sum from wrapping.
    if (bytes > std::numeric_limits<quint32>::max() - at)
        throw std::length_error("a text column's texts exceed 4 GB");
    m_bytes.resizeUninitialized(at + bytes);
    return quint32(at);
}

void TextColumn::pack(quint32 id, QStringView value)
{
    Entry &e = m_entries[id];
    const bool wide = !QtPrivate::isLatin1(value);
    const size_t bytes = size_t(value.size()) * (wide ? 2 : 1);
    if (value.size() > qsizetype(~Entry::Wide))
        throw std::length_error("a text longer than 2^31 characters");
    // A text no longer than the one it replaces takes its place.
    quint32 offset;
    // Ten Latin-1 characters (10 bytes) replaced by four UTF-16 ones (8 bytes) keep their offset,
    // and 2 bytes become unused.
    if (e.size != Entry::Unused && bytes <= e.bytes()) {
        m_unusedBytes += e.bytes() - bytes;
        offset = e.offset;
    } else {
        if (e.size != Entry::Unused)
            m_unusedBytes += e.bytes();
        offset = room(bytes);
    }
    char *to = m_bytes.data() + offset;
    // A UTF-16 text may begin at an odd offset, which memcpy allows; stored() gives nullopt for
    // such a text.
    if (wide) {
        std::memcpy(to, value.data(), bytes);
    } else {
        const QChar *from = value.data();
        for (qsizetype i = 0; i < value.size(); ++i)
            to[i] = char(from[i].unicode());
    }
    // The entry is found again here: room() may have moved the block, not
    // the entries.
    m_entries[id] = {offset, quint32(value.size()) | (wide ? Entry::Wide : 0u)};
    // Comes after the entry is written, because packing afresh copies what the entries describe.
    compactIfWasteful();
}

void TextColumn::compactIfWasteful()
{
    // With 100 KiB unused, a block of 200 KiB is packed afresh and one of 201 KiB is not. At least
    // half the block is freed each time, so the copying stays in proportion to what was written.
    if (m_unusedBytes < kLeastRepacked || m_unusedBytes * 2 < m_bytes.size())
        return;
    GrowingBlock<char> packed;
    packed.resizeUninitialized(m_bytes.size() - m_unusedBytes);
    size_t at = 0;
    // Only offsets change; entries keep their numbers, so the slots need no update.
    for (size_t id = 1; id < m_entries.size(); ++id) {
        Entry &e = m_entries[id];
        if (e.size == Entry::Unused)
            continue;
        const size_t n = e.bytes();
        if (n) // an empty block may have no memory at all
            std::memcpy(packed.data() + at, m_bytes.data() + e.offset, n);
        e.offset = quint32(at);
        at += n;
    }
    packed.resizeUninitialized(at);
    m_bytes = std::move(packed);
    m_unusedBytes = 0;
}

void TextColumn::set(quint32 slot, const QString &value)
{
    // Null means absent, while an empty text that is not null goes on to get an entry.
    if (value.isNull()) {
        take(slot);
        return;
    }
    if (m_keepsStrings)
        m_strings[entryFor(slot)] = value;
    else
        pack(entryFor(slot), value);
    m_version = nextVersion();
}

void TextColumn::set(quint32 slot, QString &&value)
{
    if (value.isNull()) {
        take(slot);
        return;
    }
    if (m_keepsStrings)
        m_strings[entryFor(slot)] = std::move(value);
    else
        pack(entryFor(slot), value);
    m_version = nextVersion();
}

void TextColumn::setUtf8(quint32 slot, const char *utf8, qsizetype size)
{
    // ASCII bytes are the same in UTF-8 and Latin-1 and can be copied as they are. An é is two
    // bytes in UTF-8 but one in Latin-1, so it goes through a QString.
    if (m_keepsStrings || !QtPrivate::isAscii(QLatin1StringView(utf8, size))) {
        QString value = QString::fromUtf8(utf8, size);
        if (value.isNull()) // an empty text stays present
            value = QString(QLatin1String(""));
        set(slot, std::move(value));
        return;
    }
    const quint32 id = entryFor(slot);
    Entry &e = m_entries[id];
    // The old place is not reused here, so all its bytes count as unused.
    if (e.size != Entry::Unused)
        m_unusedBytes += e.bytes();
    const quint32 offset = room(size_t(size));
    if (size)
        std::memcpy(m_bytes.data() + offset, utf8, size_t(size));
    m_entries[id] = {offset, quint32(size)};
    m_version = nextVersion();
}

// The slots from at on must already exist here. There are three ways: whole lists moved when the
// forms match and the part has no entries given back, text by text when a strings form is involved
// otherwise, and block plus single entries when both are packed.
void TextColumn::adopt(TextColumn &&part, quint32 at)
{
    const size_t n = part.m_ids.size();
    if (m_keepsStrings == part.m_keepsStrings && part.m_unused.empty()) {
        // A part as read holds entries 1.. in use, one per text: they move
        // in as a whole, after this column's own, and its slots' numbers
        // shift by where they begin.
        const quint32 shift = quint32((m_keepsStrings ? m_strings.size() : m_entries.size()) - 1);
        // With 4 texts here the list has 5 entries and shift is 4: the part's number 1 becomes 5,
        // the first place after them. The part's entry 0 is left behind.
        if (m_keepsStrings) {
            m_strings.insert(m_strings.end(), std::make_move_iterator(part.m_strings.begin() + 1),
                             std::make_move_iterator(part.m_strings.end()));
        } else {
            const size_t base = m_bytes.size();
            if (part.m_bytes.size() > std::numeric_limits<quint32>::max() - base)
                throw std::length_error("a text column's texts exceed 4 GB");
            m_bytes.append(part.m_bytes.data(), part.m_bytes.size());
            m_unusedBytes += part.m_unusedBytes;
            const size_t firstEntry = m_entries.size();
            m_entries.append(part.m_entries.data() + 1, part.m_entries.size() - 1);
            // Only the entries just moved in are shifted: offset 20 in the part becomes 120 after
            // a block of 100 bytes.
            for (size_t id = firstEntry; id < m_entries.size(); ++id)
                m_entries[id].offset += quint32(base);
        }
        for (size_t i = 0; i < n; ++i) {
            Q_ASSERT(m_ids[at + i] == 0);
            if (const quint32 from = part.m_ids[i])
                m_ids[at + i] = from + shift;
        }
    } else if (m_keepsStrings || part.m_keepsStrings) {
        for (size_t i = 0; i < n; ++i)
            if (part.m_ids[i])
                set(at + quint32(i), part.take(quint32(i)));
    } else {
        // The part's block goes after this one's whole; its entries move.
        const quint32 base = room(part.m_bytes.size());
        if (!part.m_bytes.empty())
            std::memcpy(m_bytes.data() + base, part.m_bytes.data(), part.m_bytes.size());
        m_unusedBytes += part.m_unusedBytes;
        // At least doubles the room, so that many small adoptions do not each move the entries.
        if (m_entries.capacity() < m_entries.size() + part.m_entries.size())
            m_entries.reserve(std::max(m_entries.size() + part.m_entries.size(), m_entries.size() * 2));
        for (size_t i = 0; i < n; ++i) {
            if (const quint32 from = part.m_ids[i]) {
                Entry e = part.m_entries[from];
                e.offset += base;
                m_entries[entryFor(at + quint32(i))] = e;
            }
        }
    }
    // Read before the part is replaced, as a new column starts out packed.
    const bool strings = part.m_keepsStrings;
    part = TextColumn();
    if (strings)
        part.keepStrings();
    m_version = nextVersion();
    compactIfWasteful();
}

void TextColumn::reserveForAdopting(const std::vector<const TextColumn *> &parts)
{
    size_t texts = 0, bytes = 0;
    for (const TextColumn *part : parts) {
        // Counts each part's entry 0 too, so slightly more room is kept than needed.
        texts += part->m_keepsStrings ? part->m_strings.size() : part->m_entries.size();
        bytes += part->m_bytes.size();
    }
    if (m_keepsStrings) {
        m_strings.reserve(m_strings.size() + texts);
        return;
    }
    m_entries.reserve(m_entries.size() + texts);
    // Past 4 GB adopt() refuses anyway; no room is kept for it.
    if (bytes <= std::numeric_limits<quint32>::max() - m_bytes.size())
        m_bytes.reserve(m_bytes.size() + bytes);
}

void TextColumn::truncate(size_t count)
{
    // Texts are taken before their slots go, or their entries would never be given back.
    for (size_t s = count; s < m_ids.size(); ++s)
        take(quint32(s));
    m_ids.resize(std::min(count, m_ids.size()));
    m_version = nextVersion();
    if (!m_keepsStrings)
        compactIfWasteful();
}

QString TextColumn::take(quint32 slot)
{
    quint32 &id = m_ids[slot];
    if (id == 0)
        return QString();
    // The text must be out before giveBack() clears its entry.
    QString value = m_keepsStrings ? std::move(m_strings[id]) : unpack(m_entries[id], m_bytes.data());
    giveBack(id);
    id = 0;
    m_version = nextVersion();
    // Packing afresh waits for the next text written: a loop taking every
    // slot's text would otherwise pack the block again and again.
    return value;
}

void TextColumn::release()
{
    const size_t entries = m_keepsStrings ? m_strings.size() : m_entries.size();
    if (entries != 1 + m_unused.size())
        return; // some slot has a text
    // The slots' numbers are checked themselves too, since giving back their pages makes them all
    // read 0.
    if (std::any_of(m_ids.begin(), m_ids.end(), [](quint32 id) { return id != 0; }))
        return;
    PageMemory::giveBack(m_ids.data(), m_ids.size() * sizeof(quint32));
    if (m_keepsStrings) {
        m_strings.resize(1);
        m_strings.shrink_to_fit();
    } else {
        m_entries.resize(1);
        m_entries.shrink_to_fit();
        m_bytes = {};
        m_unusedBytes = 0;
    }
    // The entries behind these numbers are gone; entryFor() would otherwise hand out one past the
    // end of the list.
    m_unused.clear();
    m_unused.shrink_to_fit();
}

// Takes the total number of texts, not how many more; the one added is for entry 0.
void TextColumn::reserveTexts(size_t texts)
{
    if (m_keepsStrings)
        m_strings.reserve(texts + 1);
    else
        m_entries.reserve(texts + 1);
}
