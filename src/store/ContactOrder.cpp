/*
 * Sorts contacts by names copied out of the records, and merges a sorted batch into a list already
 * in order. Keys collects names through add and arranges them with sort; merged builds keys for
 * the listed contacts too and walks both runs once, comparing with before. It builds its result
 * apart, so giving up halfway leaves the caller's lists untouched.
 */
#include "store/ContactOrder.h"

#include "store/EntityContacts.h"
#include "store/StoreHooks.h"

#include <algorithm>
#include <numeric>

void ContactOrder::Keys::reserve(size_t contacts, qsizetype nameChars)
{
    m_keys.reserve(contacts);
    m_texts.reserve(nameChars);
}

void ContactOrder::Keys::add(EntityContacts *contact, const QString &firstName, const QString &lastName)
{
    // As EntityContacts::fullName has it; the first name is a part of it
    // unless it is empty.
    const qsizetype at = m_texts.size();
    // An offset, not a view, since m_texts may move as it grows. With "Ann" and "Lee" added at
    // offset 10, order 0 stores "Ann Lee" and firstAt stays 10; any other order stores "Lee Ann"
    // and firstAt becomes 14.
    qsizetype firstAt = at;
    if (!firstName.isEmpty() && !lastName.isEmpty()) {
        if (m_order == 0) {
            m_texts += firstName;
            m_texts += QLatin1Char(' ');
            m_texts += lastName;
        } else {
            m_texts += lastName;
            m_texts += QLatin1Char(' ');
            firstAt = m_texts.size();
            m_texts += firstName;
        }
    } else {
        m_texts += firstName.isEmpty() ? lastName : firstName;
    }
    // A null first name is kept apart from an empty one (-1 against 0) because before places it
    // first.
    m_keys.push_back({at, m_texts.size() - at, firstAt, firstName.isNull() ? -1 : firstName.size(), contact});
    m_sorted = false;
}

void ContactOrder::Keys::add(EntityContacts *contact)
{
    add(contact, contact->text(EntityContacts::Attr::firstName),
        contact->text(EntityContacts::Attr::lastName));
}

QStringView ContactOrder::Keys::fullName(size_t i) const
{
    return QStringView(m_texts).sliced(m_keys[i].at, m_keys[i].size);
}

std::optional<QStringView> ContactOrder::Keys::firstName(size_t i) const
{
    const Key &k = m_keys[i];
    if (k.firstSize < 0)
        return std::nullopt;
    return QStringView(m_texts).sliced(k.firstAt, k.firstSize);
}

void ContactOrder::Keys::sort()
{
    // Positions are sorted first, as before reads keys by position: m_keys has to stay unchanged
    // until the comparisons are over.
    std::vector<size_t> order(m_keys.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [this](size_t a, size_t b) { return before(*this, a, *this, b); });
    std::vector<Key> keys;
    keys.reserve(m_keys.size());
    for (size_t i : order)
        keys.push_back(m_keys[i]);
    m_keys = std::move(keys);
    m_sorted = true;
}

bool ContactOrder::before(const Keys &a, size_t i, const Keys &b, size_t j)
{
    // Plain character order in which case counts, so "Zoe" comes before "adam".
    if (const int c = a.fullName(i).compare(b.fullName(j)); c != 0)
        return c < 0;
    const std::optional<QStringView> fa = a.firstName(i), fb = b.firstName(j);
    // Two missing first names are equal, so neither is before the other, as a strict ordering
    // requires.
    if (!fa || !fb)
        return !fa && fb;
    return fa->compare(*fb) < 0;
}

std::optional<std::vector<EntityContacts *>> ContactOrder::merged(const std::vector<EntityContacts *> &listed,
                                                                  const Keys &added, size_t storeCount)
{
    // The counts must add up: 1000 listed and 50 added contacts need a store of 1050, otherwise
    // some contact is in neither run.
    if (!added.sorted() || added.displayOrder() != StoreHooks::displayOrder() ||
        listed.size() + added.size() != storeCount)
        return std::nullopt;
    Keys old(added.displayOrder());
    // Sixteen characters a name is only a reservation; longer names make the text grow.
    old.reserve(listed.size(), qsizetype(listed.size()) * 16);
    for (EntityContacts *c : listed) {
        if (!c || c->isDeleted())
            return std::nullopt;
        old.add(c);
        // Still in order: none renamed since it was listed.
        if (old.size() > 1 && before(old, old.size() - 1, old, old.size() - 2))
            return std::nullopt;
    }
    std::vector<EntityContacts *> out;
    out.reserve(storeCount);
    size_t o = 0;
    for (size_t k = 0; k < added.size(); ++k) {
        EntityContacts *contact = added.contact(k);
        if (!contact || contact->isDeleted())
            return std::nullopt;
        // o never moves back, so each listed contact is taken once. With Ann and Cid listed and
        // Bob and Dan added, Ann goes out before Bob, and Cid before Dan.
        while (o < old.size() && before(old, o, added, k))
            out.push_back(old.contact(o++));
        // A listed contact with the same names: which comes first is the
        // store's order, not told here.
        if (o < old.size() && !before(added, k, old, o))
            return std::nullopt;
        out.push_back(contact);
    }
    // Listed contacts that sort after the last added one, or all of them when nothing was added.
    for (; o < old.size(); ++o)
        out.push_back(old.contact(o));
    return out;
}
