#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <libical/ical.h>
#include <optional>

// Writes a calendar tree that an edit changed as the text it was read from,
// changed only where the tree changed. A component the edit left as it was
// keeps its block byte for byte; in one it changed, each line (folds
// included) whose properties the edit kept stays as written, and only the
// lines of changed properties are replaced, removed or added. Lines are
// unfolded to be read, never to be written; what libical does not read
// (unknown components, lines it drops) stays where it stands. So every
// other program sees the rest of the file as it was: parameters libical
// would rewrite, folds, a zone defined twice, another calendar's lines.
class IcalLineEditor
{
public:
    // baseText is the text baseRoot was read from (or written as); edited
    // is the tree after the change. unreadLines: libical's text of an
    // X-LIC-ERROR -> the line it stands for, as written (a component the
    // edit made anew writes those lines in its place). Nothing when the
    // text does not hold the components libical read from it where they
    // are seen (a malformed line begins or ends one): no line of it can be
    // told kept.
    // changedUids, when given: the edit changed no event of any other UID
    // (an event of another UID in its place is written as it was, without
    // comparing its text; a file may hold tens of thousands).
    static std::optional<QByteArray> write(const QByteArray &baseText, icalcomponent *baseRoot,
                                           icalcomponent *edited,
                                           const QHash<QByteArray, QByteArray> &unreadLines,
                                           const std::optional<QSet<QByteArray>> &changedUids = std::nullopt);
    // A tree written whole (a new file), in libical's form.
    static QByteArray wholeText(icalcomponent *root, const QHash<QByteArray, QByteArray> &unreadLines);
    // libical's text of a property or a component, the TEXT characters it
    // would drop kept escaped: what tells two of them apart.
    static QByteArray textOf(icalproperty *p);
    static QByteArray textOf(icalcomponent *c);
};
