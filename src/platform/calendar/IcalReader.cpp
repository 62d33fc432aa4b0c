#include "platform/calendar/IcalReader.h"

#include <QByteArrayView>
#include <QList>
#include <cstring>

namespace
{
// What stands in for an empty value while libical reads the text (a
// private-use character no program writes), and the name libical takes for
// a lower-case x- one. Neither is marked in a text that holds it already.
constexpr char EmptyMarker[] = "\xEE\x83\xB3"; // U+E0F3
constexpr char LowerPrefix[] = "X-QMLC-";

bool isLowerX(QByteArrayView name)
{
    return name.size() > 2 && name[0] == 'x' && name[1] == '-';
}

bool isBlank(QByteArrayView value)
{
    for (char c : value) {
        if (c != ' ' && c != '\t')
            return false;
    }
    return true;
}

// Whether libical keeps this property once its empty value is marked: an
// X- name, or a known one whose value is TEXT or a URI.
bool takesMarker(QByteArrayView name)
{
    if (name.size() > 2 && (name[0] == 'x' || name[0] == 'X') && name[1] == '-')
        return true;
    const icalproperty_kind kind = icalproperty_string_to_kind(name.toByteArray().constData());
    if (kind == ICAL_NO_PROPERTY || kind == ICAL_X_PROPERTY)
        return false;
    const icalvalue_kind value = icalproperty_kind_to_value_kind(kind);
    return value == ICAL_TEXT_VALUE || value == ICAL_URI_VALUE;
}

// The logical line (folds joined) rewritten for libical, or null when it
// stays as written.
QByteArray marked(const QByteArray &logical)
{
    qsizetype nameEnd = 0;
    while (nameEnd < logical.size() && logical[nameEnd] != ';' && logical[nameEnd] != ':')
        ++nameEnd;
    const QByteArrayView name = QByteArrayView(logical).first(nameEnd);
    bool quoted = false;
    qsizetype colon = -1;
    for (qsizetype i = nameEnd; i < logical.size() && colon < 0; ++i) {
        if (logical[i] == '"')
            quoted = !quoted;
        else if (logical[i] == ':' && !quoted)
            colon = i;
    }
    if (colon < 0)
        return QByteArray();
    const bool lower = isLowerX(name);
    const bool empty = isBlank(QByteArrayView(logical).sliced(colon + 1)) && takesMarker(name);
    if (!lower && !empty)
        return QByteArray();
    QByteArray out;
    if (lower)
        out = LowerPrefix + logical.mid(2, colon - 1);
    else
        out = logical.left(colon + 1);
    out += empty ? QByteArray(EmptyMarker) : logical.mid(colon + 1);
    return out;
}

// The text with such lines marked; itself where none is.
QByteArray markedText(const QByteArray &text)
{
    const bool maybe = text.contains(":\r\n") || text.contains(":\n") || text.endsWith(':') ||
                       text.contains("\nx-") || text.startsWith("x-");
    if (!maybe || text.contains(EmptyMarker) || text.contains(LowerPrefix))
        return text;
    QByteArray out;
    bool changed = false;
    qsizetype pos = 0;
    while (pos < text.size()) {
        // One logical line: its first physical line and the folds after it.
        qsizetype end = pos;
        QByteArray logical;
        do {
            qsizetype next = text.indexOf('\n', end);
            next = next < 0 ? text.size() : next + 1;
            QByteArrayView physical = QByteArrayView(text).sliced(end, next - end);
            if (physical.endsWith('\n'))
                physical.chop(1);
            if (physical.endsWith('\r'))
                physical.chop(1);
            logical += end == pos ? physical : physical.sliced(std::min<qsizetype>(1, physical.size()));
            end = next;
        } while (end < text.size() && (text[end] == ' ' || text[end] == '\t'));
        const QByteArray replacement = marked(logical);
        if (replacement.isNull()) {
            out.append(QByteArrayView(text).sliced(pos, end - pos));
        } else {
            out.append(replacement);
            out.append("\r\n");
            changed = true;
        }
        pos = end;
    }
    return changed ? out : text;
}

// The marks taken out of the tree again: empty values, names as written.
void unmark(icalcomponent *c)
{
    for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_ANY_PROPERTY)) {
        if (icalproperty_isa(p) == ICAL_X_PROPERTY) {
            const char *name = icalproperty_get_x_name(p);
            if (name && std::strncmp(name, LowerPrefix, sizeof LowerPrefix - 1) == 0)
                icalproperty_set_x_name(p, (QByteArray("x-") + (name + sizeof LowerPrefix - 1)).constData());
        }
        icalvalue *v = icalproperty_get_value(p);
        if (!v)
            continue;
        switch (icalvalue_isa(v)) {
        case ICAL_TEXT_VALUE:
            if (const char *s = icalvalue_get_text(v); s && std::strcmp(s, EmptyMarker) == 0)
                icalvalue_set_text(v, "");
            break;
        case ICAL_URI_VALUE:
            if (const char *s = icalvalue_get_uri(v); s && std::strcmp(s, EmptyMarker) == 0)
                icalvalue_set_uri(v, "");
            break;
        case ICAL_X_VALUE:
            if (const char *s = icalvalue_get_x(v); s && std::strcmp(s, EmptyMarker) == 0)
                icalvalue_set_x(v, "");
            break;
        default:
            break;
        }
    }
    for (icalcomponent *child = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); child;
         child = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
        unmark(child);
}
} // namespace

icalcomponent *IcalReader::parse(const QByteArray &text)
{
    const QByteArray forLibical = markedText(text);
    icalcomponent *root = icalparser_parse_string(forLibical.constData());
    if (root && forLibical.constData() != text.constData())
        unmark(root);
    return root;
}
