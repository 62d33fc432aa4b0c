#include "platform/objectstore/TextColumn.h"

#include <algorithm>

quint32 TextColumn::entryFor(quint32 slot)
{
    quint32 &id = m_ids[slot];
    if (id != 0)
        return id;
    if (!m_unused.empty()) {
        id = m_unused.back();
        m_unused.pop_back();
    } else {
        id = quint32(m_texts.size());
        m_texts.emplace_back();
    }
    return id;
}

void TextColumn::set(quint32 slot, const QString &value)
{
    set(slot, QString(value));
}

void TextColumn::set(quint32 slot, QString &&value)
{
    if (value.isNull()) {
        take(slot);
        return;
    }
    m_texts[entryFor(slot)] = std::move(value);
    m_version = nextVersion();
}

void TextColumn::adopt(TextColumn &&part, quint32 at)
{
    const size_t n = part.m_ids.size();
    for (size_t i = 0; i < n; ++i)
        if (const quint32 from = part.m_ids[i])
            m_texts[entryFor(at + quint32(i))] = std::move(part.m_texts[from]);
    part = TextColumn();
    m_version = nextVersion();
}

void TextColumn::truncate(size_t count)
{
    for (size_t s = count; s < m_ids.size(); ++s)
        take(quint32(s));
    m_ids.resize(std::min(count, m_ids.size()));
    m_version = nextVersion();
}

QString TextColumn::take(quint32 slot)
{
    quint32 &id = m_ids[slot];
    if (id == 0)
        return QString();
    QString value = std::move(m_texts[id]);
    m_texts[id] = QString();
    m_unused.push_back(id);
    id = 0;
    m_version = nextVersion();
    return value;
}

void TextColumn::release()
{
    if (m_texts.size() != 1 + m_unused.size())
        return; // some slot has a text
    if (std::any_of(m_ids.begin(), m_ids.end(), [](quint32 id) { return id != 0; }))
        return;
    PageMemory::giveBack(m_ids.data(), m_ids.size() * sizeof(quint32));
    m_texts.resize(1);
    m_texts.shrink_to_fit();
    m_unused.clear();
    m_unused.shrink_to_fit();
}
