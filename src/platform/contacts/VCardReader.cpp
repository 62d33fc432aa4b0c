#include "platform/contacts/VCardReader.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QRegularExpression>
#include <QStringDecoder>

namespace
{
struct Property {
    QString group;                      // "item1", lower-cased
    QString name;                       // upper-cased
    QHash<QString, QStringList> params; // upper-cased names
    QStringList types;                  // TYPE values and bare 2.1 types, upper-cased
    QByteArray rawValue;
};

// Splits on sep outside double quotes.
QList<QByteArray> splitOutsideQuotes(const QByteArray &text, char sep)
{
    QList<QByteArray> out;
    QByteArray current;
    bool quoted = false;
    for (char c : text) {
        if (c == '"')
            quoted = !quoted;
        if (c == sep && !quoted) {
            out << current;
            current.clear();
        } else {
            current += c;
        }
    }
    out << current;
    return out;
}

bool isQuotedPrintable(const QByteArray &head)
{
    return head.toUpper().contains("QUOTED-PRINTABLE");
}

// Physical lines joined into logical ones: a line starting with a blank
// continues the one before (the blank dropped); in a quoted-printable value
// a line ending with "=" continues with the next line.
QList<QByteArray> logicalLines(const QByteArray &bytes)
{
    QList<QByteArray> physical;
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        physical << line;
    }
    QList<QByteArray> out;
    bool qpOpen = false;
    for (const QByteArray &line : physical) {
        if (qpOpen && !out.isEmpty()) {
            out.last().chop(1); // the soft break's "="
            out.last() += line;
            qpOpen = out.last().endsWith('=');
            continue;
        }
        if ((line.startsWith(' ') || line.startsWith('\t')) && !out.isEmpty()) {
            out.last() += line.mid(1);
        } else {
            if (line.isEmpty())
                continue;
            out << line;
        }
        const qsizetype colon = out.last().indexOf(':');
        qpOpen = colon > 0 && isQuotedPrintable(out.last().left(colon)) && out.last().endsWith('=');
    }
    return out;
}

std::optional<Property> parseLine(const QByteArray &line)
{
    // The name and parameters end at the first colon outside quotes.
    qsizetype colon = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon <= 0)
        return std::nullopt;
    Property p;
    p.rawValue = line.mid(colon + 1);
    const QList<QByteArray> head = splitOutsideQuotes(line.left(colon), ';');
    QByteArray name = head.first().trimmed();
    const qsizetype dot = name.lastIndexOf('.');
    if (dot >= 0) {
        p.group = QString::fromUtf8(name.left(dot)).toLower();
        name = name.mid(dot + 1);
    }
    p.name = QString::fromUtf8(name).toUpper();
    for (qsizetype i = 1; i < head.size(); ++i) {
        const QByteArray &param = head[i];
        const qsizetype eq = param.indexOf('=');
        if (eq < 0) {
            // A bare 2.1 parameter: a type, or an encoding.
            const QString bare = QString::fromUtf8(param).trimmed().toUpper();
            if (bare == QLatin1String("QUOTED-PRINTABLE") || bare == QLatin1String("BASE64") ||
                bare == QLatin1String("B"))
                p.params[QStringLiteral("ENCODING")] << bare;
            else if (!bare.isEmpty())
                p.types << bare;
            continue;
        }
        const QString key = QString::fromUtf8(param.left(eq)).trimmed().toUpper();
        for (QByteArray v : splitOutsideQuotes(param.mid(eq + 1), ',')) {
            v = v.trimmed();
            if (v.startsWith('"') && v.endsWith('"') && v.size() >= 2)
                v = v.mid(1, v.size() - 2);
            p.params[key] << QString::fromUtf8(v);
            if (key == QLatin1String("TYPE"))
                p.types << QString::fromUtf8(v).toUpper();
        }
    }
    return p;
}

QByteArray decodeQuotedPrintable(const QByteArray &in)
{
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '=' && i + 2 < in.size()) {
            bool ok = false;
            const int byte = in.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out += char(byte);
                i += 2;
                continue;
            }
        }
        if (in[i] == '=' && i == in.size() - 1)
            break; // a soft break left at the end
        out += in[i];
    }
    return out;
}

// The value's bytes after its transfer encoding.
QByteArray valueBytes(const Property &p)
{
    const QString encoding = p.params.value(QStringLiteral("ENCODING")).value(0).toUpper();
    if (encoding == QLatin1String("QUOTED-PRINTABLE"))
        return decodeQuotedPrintable(p.rawValue);
    if (encoding == QLatin1String("B") || encoding == QLatin1String("BASE64"))
        return QByteArray::fromBase64(p.rawValue.trimmed());
    return p.rawValue;
}

// The value as text, in its CHARSET (UTF-8 unless named).
QString valueText(const Property &p)
{
    const QByteArray bytes = valueBytes(p);
    const QString charset = p.params.value(QStringLiteral("CHARSET")).value(0);
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.toLatin1().constData());
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    return QString::fromUtf8(bytes);
}

// Components split on unescaped ";" (structured values), each unescaped.
QStringList components(const QString &text, QChar sep = QLatin1Char(';'))
{
    QStringList out;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar n = text[++i];
            if (n == QLatin1Char('n') || n == QLatin1Char('N'))
                current += QLatin1Char('\n');
            else
                current += n;
        } else if (c == sep) {
            out << current;
            current.clear();
        } else {
            current += c;
        }
    }
    out << current;
    return out;
}

QString unescaped(const QString &text)
{
    return components(text, QChar(0)).join(QString());
}

// Bytes that decode as an image, read with the reader's allocation limit.
bool isImage(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(64);
    return !reader.read().isNull();
}

QByteArray photoBytes(const Property &p)
{
    const QString valueType = p.params.value(QStringLiteral("VALUE")).value(0).toLower();
    const QByteArray raw = p.rawValue.trimmed();
    if (raw.startsWith("data:")) {
        // data:[<media type>][;base64],<data>
        const qsizetype comma = raw.indexOf(',');
        if (comma < 0)
            return {};
        const QByteArray meta = raw.mid(5, comma - 5);
        const QByteArray data = raw.mid(comma + 1);
        return meta.endsWith(";base64") ? QByteArray::fromBase64(data)
                                        : QByteArray::fromPercentEncoding(data);
    }
    if (valueType == QLatin1String("uri") || valueType == QLatin1String("url"))
        return {}; // nothing is fetched
    const QString encoding = p.params.value(QStringLiteral("ENCODING")).value(0).toUpper();
    if (encoding == QLatin1String("B") || encoding == QLatin1String("BASE64"))
        return QByteArray::fromBase64(raw);
    return {};
}

QString memberUid(const QString &value)
{
    QString v = value.trimmed();
    if (v.startsWith(QLatin1String("urn:uuid:"), Qt::CaseInsensitive))
        v = v.mid(9);
    return v;
}

struct Card {
    QList<Property> properties;
};
} // namespace

QString VCardReader::labelOfTypes(const QStringList &raw)
{
    QStringList types;
    for (const QString &t : raw)
        types << t.toUpper();
    const bool fax = types.contains(QLatin1String("FAX"));
    if (types.contains(QLatin1String("CELL")))
        return QStringLiteral("Mobile");
    if (types.contains(QLatin1String("MAIN")))
        return QStringLiteral("Main");
    if (fax && types.contains(QLatin1String("HOME")))
        return QStringLiteral("HomeFAX");
    if (fax && types.contains(QLatin1String("WORK")))
        return QStringLiteral("WorkFAX");
    if (types.contains(QLatin1String("PAGER")))
        return QStringLiteral("Pager");
    if (types.contains(QLatin1String("HOME")))
        return QStringLiteral("Home");
    if (types.contains(QLatin1String("WORK")))
        return QStringLiteral("Work");
    // The words the type records are seeded with, by their letters.
    static const char *words[] = {"iPhone", "iCloud", "Facebook", "Twitter", "LinkedIn", "Other"};
    for (const QString &t : types)
        for (const char *w : words)
            if (t.compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
                return QString::fromLatin1(w);
    return QStringLiteral("Other");
}

QDate VCardReader::dateOfBirthday(const QString &value)
{
    QString v = value.trimmed();
    const qsizetype t = v.indexOf(QLatin1Char('T'));
    if (t > 0)
        v = v.left(t);
    if (v.startsWith(QLatin1String("--"))) {
        const QString md = v.mid(2).remove(QLatin1Char('-'));
        if (md.size() != 4)
            return {};
        return QDate(2000, md.left(2).toInt(), md.mid(2).toInt());
    }
    const QString digits = QString(v).remove(QLatin1Char('-'));
    if (digits.size() != 8)
        return {};
    bool ok = false;
    digits.toInt(&ok);
    if (!ok)
        return {};
    return QDate(digits.left(4).toInt(), digits.mid(4, 2).toInt(), digits.mid(6, 2).toInt());
}

VCardReader::Result VCardReader::read(const QByteArray &bytes, const QString &source)
{
    Result result;
    QList<Card> cards;
    bool inCard = false;
    for (const QByteArray &line : logicalLines(bytes)) {
        const auto p = parseLine(line);
        if (!p)
            continue;
        if (p->name == QLatin1String("BEGIN") && p->rawValue.trimmed().toUpper() == "VCARD") {
            cards << Card{};
            inCard = true;
            continue;
        }
        if (p->name == QLatin1String("END") && p->rawValue.trimmed().toUpper() == "VCARD") {
            inCard = false;
            continue;
        }
        if (inCard)
            cards.last().properties << *p;
    }

    int index = 0;
    for (const Card &card : cards) {
        // The item groups' own labels (X-ABLabel and the like).
        QHash<QString, QString> groupLabels;
        for (const Property &p : card.properties)
            if (!p.group.isEmpty() && p.name.startsWith(QLatin1String("X-")) &&
                p.name.endsWith(QLatin1String("LABEL")))
                groupLabels.insert(p.group, unescaped(valueText(p)));
        auto labelOf = [&](const Property &p) {
            const QString own = groupLabels.value(p.group);
            return !p.group.isEmpty() && !own.isEmpty() ? own : labelOfTypes(p.types);
        };

        SystemContact c;
        bool group = false;
        QStringList members;
        QString formattedName;
        for (const Property &p : card.properties) {
            const QString &n = p.name;
            if (n == QLatin1String("UID")) {
                c.identifier = valueText(p).trimmed();
                if (c.identifier.startsWith(QLatin1String("urn:uuid:"), Qt::CaseInsensitive))
                    c.identifier = c.identifier.mid(9);
            } else if (n == QLatin1String("N")) {
                const QStringList parts = components(valueText(p));
                c.familyName = parts.value(0).trimmed();
                c.givenName = parts.value(1).trimmed();
            } else if (n == QLatin1String("FN")) {
                formattedName = unescaped(valueText(p));
            } else if (n == QLatin1String("ORG")) {
                c.organizationName = components(valueText(p)).value(0).trimmed();
            } else if (n == QLatin1String("TITLE")) {
                c.jobTitle = unescaped(valueText(p));
            } else if (n == QLatin1String("BDAY")) {
                c.birthday = dateOfBirthday(valueText(p));
            } else if (n == QLatin1String("PHOTO")) {
                if (c.imageData.isEmpty()) {
                    const QByteArray data = photoBytes(p);
                    if (isImage(data))
                        c.imageData = data;
                }
            } else if (n == QLatin1String("TEL")) {
                c.phoneNumbers << LabeledValue{labelOf(p), unescaped(valueText(p))};
            } else if (n == QLatin1String("EMAIL")) {
                c.emailAddresses << LabeledValue{labelOf(p), unescaped(valueText(p))};
            } else if (n == QLatin1String("URL")) {
                c.urlAddresses << LabeledValue{labelOf(p), unescaped(valueText(p))};
            } else if (n == QLatin1String("ADR")) {
                const QStringList a = components(valueText(p));
                c.postalAddresses << PostalAddress{labelOf(p), a.value(2), a.value(3),
                                                   a.value(4), a.value(5), a.value(6)};
            } else if ((n == QLatin1String("KIND") || n == QLatin1String("X-ADDRESSBOOKSERVER-KIND")) &&
                       valueText(p).trimmed().compare(QLatin1String("group"), Qt::CaseInsensitive) == 0) {
                group = true;
            } else if (n == QLatin1String("MEMBER") || n == QLatin1String("X-ADDRESSBOOKSERVER-MEMBER")) {
                members << memberUid(valueText(p));
            }
        }
        if (c.identifier.isEmpty())
            c.identifier = source + QLatin1Char('#') + QString::number(index);
        ++index;
        if (group) {
            result.groups << SystemContactGroup{c.identifier, formattedName, members};
            continue;
        }
        result.contacts << c;
    }
    return result;
}
