/*
 * Holds the observers in one list and calls the matching handlers in turn for each post, on the
 * poster's thread. Handlers may post, add or remove observers meanwhile: removal only marks an
 * entry, and the outermost post erases the marked ones when it ends. A set of observed names,
 * rebuilt when stale, lets unobserved posts return early.
 */
#include "platform/NotificationCenter.h"

NotificationCenter &NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

int NotificationCenter::observe(const QString &name, QObject *owner, Handler fn)
{
    const int token = m_nextToken++;
    m_namesStale = true;
    m_entries.push_back(Entry{token, name, QPointer<QObject>(owner), std::move(fn), owner != nullptr});
    if (owner) {
        // Direct, so the entries go during the owner's destruction and not at a later turn of an
        // event loop.
        QObject::connect(
            owner, &QObject::destroyed, owner, [this, owner] { removeObserver(owner); },
            Qt::DirectConnection);
    }
    return token;
}

void NotificationCenter::removeObserver(int token)
{
    for (Entry &e : m_entries)
        if (e.token == token)
            e.removed = true;
    compact();
}

void NotificationCenter::removeObserver(QObject *owner)
{
    // QPointers to an owner are already null when destroyed() is emitted, so comparing pointers
    // alone would miss its entries; ownerBound keeps observers registered without an owner out of
    // the null test.
    for (Entry &e : m_entries)
        if (e.ownerBound && (e.owner == owner || e.owner.isNull()))
            e.removed = true;
    compact();
}

// An empty name removes just the owner's catch-all entries, not all of its entries.
void NotificationCenter::removeObserver(QObject *owner, const QString &name)
{
    for (Entry &e : m_entries)
        if (e.owner == owner && e.name == name)
            e.removed = true;
    compact();
}

void NotificationCenter::compact()
{
    // Entries are only erased when no delivery is walking the list.
    if (m_dispatchDepth > 0)
        return;
    if (std::erase_if(m_entries, [](const Entry &e) { return e.removed; }))
        m_namesStale = true;
}

bool NotificationCenter::observed(const QString &name)
{
    if (m_namesStale) {
        m_names.clear();
        for (const Entry &e : m_entries)
            if (!e.removed)
                m_names.insert(e.name);
        m_namesStale = false;
    }
    // (An empty name observes every post.)
    return m_names.contains(name) || m_names.contains(QString());
}

void NotificationCenter::post(const QString &name, const QVariant &object, const QVariantMap &userInfo)
{
    if (!observed(name))
        return;
    const Notification note{name, object, userInfo};
    // Observers added while delivering do not receive this post.
    const size_t count = m_entries.size();
    ++m_dispatchDepth;
    // Walked by index, since a handler that registers an observer may reallocate the list.
    for (size_t i = 0; i < count && i < m_entries.size(); ++i) {
        if (m_entries[i].removed)
            continue;
        if (!m_entries[i].name.isEmpty() && m_entries[i].name != name)
            continue;
        // An observer whose owner is gone (or going) gets nothing.
        if (m_entries[i].ownerBound && m_entries[i].owner.isNull())
            continue;
        Handler fn = m_entries[i].fn; // copy: the handler may remove itself
        fn(note);
    }
    --m_dispatchDepth;
    compact();
}

// Catch-all observers are not counted under a given name.
int NotificationCenter::observerCount(const QString &name) const
{
    int n = 0;
    for (const Entry &e : m_entries)
        if (!e.removed && e.name == name)
            ++n;
    return n;
}
