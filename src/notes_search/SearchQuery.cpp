#include "notes_search/SearchQuery.h"

#include "platform/Localization.h"
#include "platform/objectstore/ColumnScan.h"
#include "platform/objectstore/ObjectStore.h"
#include "platform/objectstore/TextFold.h"
#include "store/DBWorker.h"
#include "store/EntitySearchIndex.h"
#include "store/EntityTask.h"
#include "store/TaskCalendarVisibility.h"

#include <algorithm>
#include <bit>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

std::vector<SearchGroup> SearchQuery::run(const QString &text)
{
    return run(text, DBWorker::store());
}

namespace
{

// How often a byte turns up in the search texts, roughly: the finder looks
// for the needle's rarest byte first.
int commonness(unsigned char c)
{
    static constexpr char byFrequency[] = " etaoinsrhldcumfpgwybvkxjqz";
    if (const char *at = std::strchr(byFrequency, c); at && c)
        return int(sizeof byFrequency) - int(at - byFrequency);
    if (c >= 0x80)
        return c < 0xC0 ? 8 : 6; // continuation bytes outnumber lead bytes
    return 1;                    // digits, signs
}

// Finds one byte string in the search texts. Sixteen places at a time are
// tested for the needle's two rarest bytes at their offsets, and only where
// both are found is the whole needle compared.
class Finder
{
public:
    explicit Finder(const QByteArray &needle) : m_needle(needle)
    {
        const qsizetype n = needle.size();
        for (qsizetype i = 1; i < n; ++i)
            if (commonness(uchar(needle[i])) < commonness(uchar(needle[m_a])))
                m_a = i;
        m_b = m_a == 0 && n > 1 ? 1 : 0;
        for (qsizetype i = 0; i < n; ++i)
            if (i != m_a && commonness(uchar(needle[i])) < commonness(uchar(needle[m_b])))
                m_b = i;
    }

    // The first place p in [begin, end) where the needle starts and ends
    // before end; nullptr if none. Reads up to limit (>= end).
    const char *find(const char *begin, const char *end, const char *limit) const
    {
        const size_t n = size_t(m_needle.size());
        const char *needle = m_needle.constData();
        if (size_t(end - begin) < n)
            return nullptr;
        if (n == 1)
            return static_cast<const char *>(std::memchr(begin, needle[0], size_t(end - begin)));
        const char *lastStart = end - n;
        const char *p = begin;
#ifdef __SSE2__
        const __m128i a = _mm_set1_epi8(needle[m_a]);
        const __m128i b = _mm_set1_epi8(needle[m_b]);
        const qsizetype reach = std::max(m_a, m_b) + 16;
        while (p <= lastStart && limit - p >= reach) {
            const __m128i atA = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + m_a));
            const __m128i atB = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + m_b));
            unsigned both =
                unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(atA, a), _mm_cmpeq_epi8(atB, b))));
            while (both) {
                const char *start = p + std::countr_zero(both);
                if (start > lastStart)
                    return nullptr;
                if (std::memcmp(start, needle, n) == 0)
                    return start;
                both &= both - 1;
            }
            p += 16;
        }
#else
        Q_UNUSED(limit);
#endif
        for (; p <= lastStart; ++p)
            if (p[m_a] == needle[m_a] && std::memcmp(p, needle, n) == 0)
                return p;
        return nullptr;
    }

private:
    QByteArray m_needle;
    qsizetype m_a = 0; // the offsets of its rarest bytes
    qsizetype m_b = 0;
};

// The texts that hold the needle, in order.
std::vector<quint32> scan(const SearchCache::TextsView &texts, const Finder &finder)
{
    std::vector<quint32> hits;
    const char *text = texts.text;
    const char *end = text + texts.size;
    const size_t *starts = texts.starts;
    size_t record = 0;
    const char *from = text;
    while (const char *found = finder.find(from, end, end)) {
        const size_t at = size_t(found - text);
        while (starts[record + 1] <= at)
            ++record;
        hits.push_back(quint32(record));
        from = text + starts[record + 1];
    }
    return hits;
}

// The places of within whose text holds the needle.
std::vector<quint32> scan(const SearchCache::Texts &texts, const Finder &finder,
                          const std::vector<quint32> &within)
{
    std::vector<quint32> hits;
    const char *text = texts.text.data();
    const char *end = text + texts.text.size();
    const auto holds = [&](size_t stored) {
        return finder.find(text + texts.starts[stored], text + texts.starts[stored + 1], end) != nullptr;
    };
    const size_t stored = texts.placeAt.size();
    if (texts.storedAt.empty() || within.size() * 16 < stored) {
        // In order already, or few: each looked up where it is stored.
        for (quint32 place : within)
            if (holds(texts.stored(place)))
                hits.push_back(place);
        return hits;
    }
    // Many: read in the order stored, one pass over the texts.
    std::vector<char> marked(stored, 0);
    for (quint32 place : within)
        marked[texts.storedAt[place]] = 1;
    std::vector<quint32> inOrder(stored);
    size_t count = 0;
    for (quint32 at = 0; at < stored; ++at) {
        inOrder[count] = at;
        count += size_t(marked[at]);
    }
    for (size_t i = 0; i < count; ++i)
        if (holds(inOrder[i]))
            hits.push_back(inOrder[i]);
    return texts.places(std::move(hits));
}

} // namespace

std::vector<SearchGroup> SearchQuery::run(const QString &text, ObjectStore *store)
{
    m_partial = false;
    const QString needle = TextFold::fold(text);
    SearchCache *cache = needle.isEmpty() ? nullptr : SearchCache::of(store);
    if (!cache) {
        m_store = nullptr;
        return {};
    }
    // The texts are UTF-8: the needle in UTF-8 matches where it does in
    // UTF-16 unless it holds a lone surrogate (or U+FFFD, which stands for
    // one in the texts). A typed row separator must match within one row.
    const QByteArray bytes = needle.toUtf8();
    const bool byBytes = !needle.contains(QChar(SearchCache::Separator)) &&
                         !needle.contains(QChar(QChar::ReplacementCharacter)) &&
                         QString::fromUtf8(bytes) == needle;
    const Finder finder(bytes);
    std::vector<SearchGroup> out;
    const auto add = [&](int g, std::shared_ptr<const SearchCache::Listing> listing,
                         std::vector<quint32> shown) {
        if (shown.empty())
            return;
        SearchGroup group;
        group.group = g;
        group.header = header(g);
        group.hits = SearchHits(std::move(listing), std::move(shown));
        out.push_back(std::move(group));
    };

    SearchCache::Found found[SearchCache::GroupCount];
    const auto findWhileReading = [&] {
        return cache->findWhileReading(
            [&](const SearchCache::TextsView &texts) {
                return byBytes ? scan(texts, finder) : std::vector<quint32>();
            },
            found);
    };
    if (!cache->finishWithin(SearchCache::searchWait()) && findWhileReading()) {
        // Not every row is read yet: the records of those read (and of
        // those written since), in their order; the rest follows once read.
        m_partial = true;
        m_store = nullptr;
        for (int g = 0; g < SearchCache::GroupCount; ++g)
            add(g, found[g].listing, shownOf(g, *store, found[g].slotOf.data(), found[g].places));
        return out;
    }

    // The read may have ended just now.
    cache->finishWithin(SearchCache::UntilRead);
    // A text that contains the last one matches a subset of its hits.
    for (int g = 0; g < SearchCache::GroupCount; ++g)
        cache->texts(g);
    m_partial = cache->catchingUp();
    const bool narrow = m_store == store && m_generation == cache->generation() && !m_needle.isEmpty() &&
                        needle.contains(m_needle);
    for (int g = 0; g < SearchCache::GroupCount; ++g) {
        std::vector<quint32> hits;
        if (byBytes) {
            const SearchCache::Texts &texts = cache->texts(g);
            // Many last hits are read faster in one pass over every text.
            hits = narrow && m_hits[g].size() * 2 < texts.starts.size()
                       ? scan(texts, finder, m_hits[g])
                       : texts.places(scan(SearchCache::viewOf(texts), finder));
        } else {
            const auto listing = cache->listing(g);
            if (narrow) {
                for (quint32 i : m_hits[g])
                    if (rowMatches(store, listing->identifier(i), needle))
                        hits.push_back(i);
            } else {
                for (size_t i = 0; i < listing->keys.size(); ++i)
                    if (rowMatches(store, listing->identifier(i), needle))
                        hits.push_back(quint32(i));
            }
        }
        m_hits[g] = std::move(hits);
    }
    m_store = store;
    m_generation = cache->generation();
    m_needle = needle;

    for (int g = 0; g < SearchCache::GroupCount; ++g)
        if (!m_hits[g].empty())
            add(g, cache->listing(g), shownOf(g, *store, cache->recordSlots(g).data(), m_hits[g]));
    return out;
}

std::vector<quint32> SearchQuery::shownOf(int g, const ObjectStore &store, const quint32 *slotOf,
                                          const std::vector<quint32> &hits)
{
    // Deleted (not yet saved) records and tasks of unchosen calendars are
    // left out, read from the columns by slot.
    const ColumnScan columns(store, SearchCache::entityOf(g));
    std::vector<quint32> shown;
    shown.reserve(hits.size());
    if (g == SearchCache::Tasks) {
        const TaskCalendarVisibility visibility;
        const TextColumn::Values calendars = columns.texts(EntityTask::Attr::typeCalendarID);
        const auto kept = [&](quint32 slot) {
            return slot < columns.size() && columns.record(slot) && visibility.visible(calendars[slot]);
        };
        if (hits.size() > columns.size() / 8) {
            // Many hits: every task's answer in one pass over the columns.
            std::vector<char> keptSlot(columns.size());
            for (quint32 slot = 0; slot < columns.size(); ++slot)
                keptSlot[slot] = kept(slot);
            for (quint32 i : hits)
                if (slotOf[i] < keptSlot.size() && keptSlot[slotOf[i]])
                    shown.push_back(i);
        } else {
            for (quint32 i : hits)
                if (kept(slotOf[i]))
                    shown.push_back(i);
        }
    } else {
        for (quint32 i : hits)
            if (slotOf[i] < columns.size() && columns.record(slotOf[i]))
                shown.push_back(i);
    }
    return shown;
}

bool SearchQuery::rowMatches(ObjectStore *store, const QString &identifier, const QString &needle)
{
    if (!store)
        return false;
    for (Record *row :
         store->find(EntitySearchIndex::EntityIndex, EntitySearchIndex::Attr::objectId, identifier))
        if (TextFold::fold(row->textRef(EntitySearchIndex::Attr::string)).contains(needle))
            return true;
    return false;
}

int SearchQuery::height(const std::vector<SearchGroup> &groups)
{
    qint64 h = 0;
    for (const SearchGroup &g : groups)
        h += HeaderHeight + qint64(RowHeight) * qint64(g.hits.size());
    return int(std::clamp<qint64>(h, MinimumHeight, MaximumHeight));
}

QString SearchQuery::header(int group)
{
    static const char *const titles[SearchCache::GroupCount] = {"Task", "Project", "Contact", "Company",
                                                                "Note"};
    if (group < 0 || group >= SearchCache::GroupCount)
        return {};
    return QMLocalized(titles[group]).toUpper();
}
