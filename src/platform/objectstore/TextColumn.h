#pragma once

#include <QString>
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

    private:
        friend class TextColumn;
        Values(const quint32 *ids, const QString *texts) : m_ids(ids), m_texts(texts) {}
        const quint32 *m_ids = nullptr;
        const QString *m_texts = nullptr;
    };

    TextColumn() : m_texts(1) {}

    // A null QString when absent. Valid until the next change of the column.
    const QString &operator[](quint32 slot) const { return m_texts[m_ids[slot]]; }
    bool isNull(quint32 slot) const { return m_ids[slot] == 0; }
    Values values() const { return Values(m_ids.data(), m_texts.data()); }
    size_t size() const { return m_ids.size(); }

    // A null value makes the slot's text absent.
    void set(quint32 slot, const QString &value);
    void set(quint32 slot, QString &&value);
    // The slot's text, the slot left absent.
    QString take(quint32 slot);

    void appendAbsent() { m_ids.push_back(0); }
    void appendAbsent(size_t count) { m_ids.resize(m_ids.size() + count, 0); }
    // Drops the slots from `count` on.
    void truncate(size_t count);
    void reserve(size_t count) { m_ids.reserve(count); }
    void reserveTexts(size_t texts) { m_texts.reserve(texts + 1); }

private:
    quint32 entryFor(quint32 slot);

    std::vector<quint32> m_ids;
    std::vector<QString> m_texts;  // [0]: the absent text
    std::vector<quint32> m_unused; // entries given back
};
