#include "platform/contacts/VCardReader.h"

#include "platform/PictureReader.h"
#include "platform/TextDecoding.h"

#include <QHash>
#include <QStringDecoder>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

namespace
{
enum class Encoding { None, QuotedPrintable, Base64 };

struct Property {
    QByteArray group; // "item1", lower-cased
    QByteArray name;  // upper-cased
    Encoding encoding = Encoding::None;
    QByteArray charset;   // lower-cased
    QByteArray valueType; // VALUE=, lower-cased
    QStringList types;    // TYPE values and bare 2.1 types, upper-cased, one per type
    QByteArray rawValue;
};

bool sameText(QByteArrayView a, QByteArrayView b)
{
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// Calls f with each piece of text between the separators that stand
// outside double quotes.
template <class F> void forEachOutsideQuotes(QByteArrayView text, char sep, F &&f)
{
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"')
            quoted = !quoted;
        else if (c == sep && !quoted) {
            f(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    f(text.sliced(start));
}

QByteArrayView unquoted(QByteArrayView v)
{
    v = v.trimmed();
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
        return v.sliced(1, v.size() - 2);
    return v;
}

Encoding encodingNamed(QByteArrayView name)
{
    if (sameText(name, "QUOTED-PRINTABLE"))
        return Encoding::QuotedPrintable;
    if (sameText(name, "BASE64") || sameText(name, "B"))
        return Encoding::Base64;
    return Encoding::None;
}

void addTypes(Property &p, QByteArrayView list)
{
    // TYPE="work,voice", TYPE=work,voice and TYPE=work;TYPE=voice are one list.
    QByteArray bare = list.toByteArray();
    bare.replace('"', QByteArray());
    for (const QByteArray &t : bare.split(',')) {
        const QByteArray type = t.trimmed().toUpper();
        if (!type.isEmpty())
            p.types << QString::fromUtf8(type);
    }
}

void addParameter(Property &p, QByteArrayView param)
{
    param = param.trimmed();
    if (param.isEmpty())
        return;
    const qsizetype eq = param.indexOf('=');
    if (eq < 0) {
        // A bare 2.1 parameter: an encoding or a type.
        const Encoding e = encodingNamed(param);
        if (e != Encoding::None)
            p.encoding = e;
        else if (!sameText(param, "8BIT") && !sameText(param, "7BIT"))
            addTypes(p, param);
        return;
    }
    const QByteArrayView key = param.first(eq).trimmed();
    const QByteArrayView value = param.sliced(eq + 1);
    if (sameText(key, "TYPE"))
        addTypes(p, value);
    else if (sameText(key, "ENCODING"))
        p.encoding = encodingNamed(unquoted(value));
    else if (sameText(key, "CHARSET"))
        p.charset = unquoted(value).toByteArray().toLower();
    else if (sameText(key, "VALUE"))
        p.valueType = unquoted(value).toByteArray().toLower();
}

// The properties a contact is made of, and those that shape the text.
bool isRead(QByteArrayView name, VCardReader::Detail detail)
{
    static const char *const names[] = {"BEGIN", "END",   "AGENT", "UID", "N",     "FN",  "KIND", "PHOTO",
                                        "ORG",   "TITLE", "BDAY",  "TEL", "EMAIL", "URL", "ADR",  "MEMBER"};
    // A list shows names and photos: the first eight of them do.
    const size_t count = detail == VCardReader::Detail::Names ? 8 : std::size(names);
    for (size_t i = 0; i < count; ++i)
        if (sameText(name, names[i]))
            return true;
    if (detail == VCardReader::Detail::Names)
        return sameText(name, "X-ADDRESSBOOKSERVER-KIND");
    // X-ADDRESSBOOKSERVER-KIND and -MEMBER, the item groups' X-ABLabel and kin.
    return name.size() > 2 && sameText(name.first(2), "X-");
}

std::optional<Property> parseProperty(QByteArrayView line, VCardReader::Detail detail)
{
    // The name and parameters end at the first colon outside quotes (at the
    // first colon when the quotes never close).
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
    if (colon < 0)
        colon = line.indexOf(':');
    if (colon <= 0)
        return std::nullopt;
    const QByteArrayView head = line.first(colon);
    const qsizetype semicolon = head.indexOf(';');
    QByteArrayView name = (semicolon < 0 ? head : head.first(semicolon)).trimmed();
    const qsizetype dot = name.lastIndexOf('.');
    const QByteArrayView group = dot >= 0 ? name.first(dot) : QByteArrayView();
    if (dot >= 0)
        name = name.sliced(dot + 1);
    if (!isRead(name, detail))
        return std::nullopt;
    Property p;
    p.group = group.toByteArray().toLower();
    p.name = name.toByteArray().toUpper();
    p.rawValue = line.sliced(colon + 1).toByteArray();
    if (semicolon >= 0)
        forEachOutsideQuotes(head.sliced(semicolon + 1), ';',
                             [&](QByteArrayView param) { addParameter(p, param); });
    return p;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

QByteArray decodeQuotedPrintable(const QByteArray &in)
{
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '=' && i + 2 < in.size()) {
            const int high = hexDigit(in[i + 1]), low = hexDigit(in[i + 2]);
            if (high >= 0 && low >= 0) {
                out += char(high * 16 + low);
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
    switch (p.encoding) {
    case Encoding::QuotedPrintable:
        return decodeQuotedPrintable(p.rawValue);
    case Encoding::Base64:
        return QByteArray::fromBase64(p.rawValue.trimmed());
    case Encoding::None:
        break;
    }
    return p.rawValue;
}

using TextDecoding::fromWindows1252;

bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

// Text with no (known) charset.
QString fromUnnamedCharset(QByteArrayView bytes)
{
    return TextDecoding::fromUtf8OrWindows1252(bytes);
}

// Components split on unescaped separators (structured values), each
// unescaped: "\n" and "\N" a line break, "\," "\;" "\\" the character.
QStringList components(const QString &text, QChar sep = QLatin1Char(';'))
{
    if (!text.contains(QLatin1Char('\\')))
        return text.split(sep);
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
    if (!text.contains(QLatin1Char('\\')))
        return text;
    return components(text, QChar(0)).join(QString());
}

// Bytes that decode as an image within the decode limit, judged by their
// header before any decoding (PictureReader's caps).
bool isImage(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return false;
    const PictureReader::Header header = PictureReader::inspect(bytes);
    const QSize size = header.size;
    if (header.verdict != PictureReader::Verdict::Fit ||
        qint64(size.width()) * size.height() * header.bytesPerPixel >
            qint64(VCardReader::PhotoDecodeLimitMiB) * 1024 * 1024)
        return false;
    // A JPEG decodes scaled down at a fraction of the cost, from the same data.
    QSize scaled;
    if (header.format == "jpeg" && (size.width() > 256 || size.height() > 256))
        scaled = size.scaled(256, 256, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    return !PictureReader::readAt(bytes, header, scaled, nullptr, VCardReader::PhotoDecodeLimitMiB).isNull();
}

QByteArray photoBytes(const Property &p)
{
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
    if (p.valueType == "uri" || p.valueType == "url")
        return {}; // nothing is fetched
    if (p.encoding == Encoding::Base64)
        return QByteArray::fromBase64(raw);
    return {};
}

QString withoutUuidScheme(const QString &value)
{
    QString v = value.trimmed();
    if (v.startsWith(QLatin1String("urn:uuid:"), Qt::CaseInsensitive))
        v = v.mid(9);
    return v;
}
} // namespace

struct VCardReader::State {
    QString source;
    Detail detail = Detail::Full;
    int file = -1;
    bool piece = false; // cards without UID are left unnamed
    Result result;

    // A byte-order mark, or UTF-16 without one, is told from the first bytes.
    bool encodingChecked = false;
    QByteArray firstBytes;
    std::optional<QStringDecoder> utf16; // a UTF-16 file, read as UTF-8
    QString highSurrogate;               // the first half of a pair split between pieces

    // The physical line being gathered across chunks.
    QByteArray partial;
    bool partialOverflow = false;
    bool partialEndsInCr = false; // the line held back may end at its CRs

    // The logical line: physical lines joined by folds and soft breaks.
    QByteArray logical;
    bool hasLogical = false;
    bool logicalOverflow = false;
    bool logicalHeadRead = false; // its name and parameters were looked at
    bool logicalQuotedPrintable = false;
    bool softBreakOpen = false;

    // The open cards, the innermost last: a card begun inside another one
    // (without an AGENT before it) is a card of its own, and the outer one
    // goes on after it.
    struct Frame {
        int number = 0;
        bool wanted = true;
        bool interrupted = false; // a card was begun inside it
        std::vector<Property> properties;
    };
    std::vector<Frame> open;
    // Cards open at once at most; a deeper one ends the innermost open card
    // as it stands, so odd text never holds more than this many.
    static constexpr size_t kMaxOpen = 64;
    // Levels inside an AGENT's own card (its lines are not the contact's).
    int agentDepth = 0;
    bool afterAgent = false; // the line before was an AGENT with its card to follow

    // The card numbers wanted (ascending), all when unset.
    std::optional<std::vector<int>> wanted;
    size_t nextWanted = 0;

    // Decoders of the charsets named in the text, made once.
    std::map<QByteArray, std::optional<QStringDecoder>> decoders;

    void checkEncoding(QByteArrayView bytes);
    void addText(QByteArrayView bytes);
    void addLines(QByteArrayView bytes);
    void addToPartial(QByteArrayView bytes);
    void physicalLine(QByteArrayView line, bool overflow);
    void appendToLogical(QByteArrayView piece);
    void readLogicalHead();
    void endLogical();
    void property(QByteArrayView line);
    void beginCard();
    void endCard();
    void cutCard(Frame &frame);
    void makeContact(Frame &frame);
    void finishOpenCards();
    bool isWanted(int number);
    QString text(const Property &p);
    QString cardName(const Frame &frame);
};

namespace
{
// "BEGIN:VCARD" in UTF-16 of the given order at the start of the bytes,
// after blanks and line ends: a file without a byte-order mark.
bool startsAsUtf16(QByteArrayView bytes, bool littleEndian)
{
    const int zero = littleEndian ? 1 : 0;
    qsizetype at = 0;
    auto unitAt = [&](qsizetype i) -> int {
        if (i + 1 >= bytes.size() || bytes[i + zero] != 0)
            return -1;
        return uchar(bytes[i + 1 - zero]);
    };
    while (at + 1 < bytes.size() &&
           (unitAt(at) == ' ' || unitAt(at) == '\t' || unitAt(at) == '\r' || unitAt(at) == '\n'))
        at += 2;
    for (const char c : QByteArrayView("BEGIN:VCARD")) {
        const int unit = unitAt(at);
        if (unit < 0 || QChar::toUpper(char16_t(unit)) != char16_t(c))
            return false;
        at += 2;
    }
    return true;
}

// Enough bytes to see a BEGIN:VCARD in UTF-16 after some blank lines.
constexpr qsizetype kEncodingProbe = 256;
} // namespace

void VCardReader::State::checkEncoding(QByteArrayView bytes)
{
    encodingChecked = true;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes = bytes.sliced(3);
    } else if (bytes.startsWith("\xFF\xFE")) {
        utf16.emplace(QStringDecoder::Utf16LE);
        bytes = bytes.sliced(2);
    } else if (bytes.startsWith("\xFE\xFF")) {
        utf16.emplace(QStringDecoder::Utf16BE);
        bytes = bytes.sliced(2);
    } else if (startsAsUtf16(bytes, true)) {
        utf16.emplace(QStringDecoder::Utf16LE);
    } else if (startsAsUtf16(bytes, false)) {
        utf16.emplace(QStringDecoder::Utf16BE);
    }
    addText(bytes);
}

void VCardReader::State::addText(QByteArrayView bytes)
{
    if (utf16) {
        QString text = std::exchange(highSurrogate, QString()) + utf16->decode(bytes);
        if (!text.isEmpty() && text.back().isHighSurrogate()) {
            highSurrogate = text.back();
            text.chop(1);
        }
        addLines(text.toUtf8());
    } else {
        addLines(bytes);
    }
}

void VCardReader::State::addLines(QByteArrayView bytes)
{
    // A line ends at LF, at CRs before an LF, or at CRs alone (classic Mac
    // OS files, or a CR lost among LFs). CRs at the end of the bytes wait
    // for the next ones to tell which.
    if (partialEndsInCr && !bytes.isEmpty() && bytes.front() != '\n' && bytes.front() != '\r') {
        physicalLine(partial, partialOverflow);
        partial.clear();
        partialOverflow = false;
        partialEndsInCr = false;
    }
    qsizetype start = 0;
    qsizetype lf = -1; // the next LF at or after start, or none (-1 once looked for)
    bool lfKnown = false;
    while (start < bytes.size()) {
        if (!lfKnown || (lf >= 0 && lf < start)) {
            lf = bytes.indexOf('\n', start);
            lfKnown = true;
        }
        const qsizetype limit = lf < 0 ? bytes.size() : lf;
        const void *cr = std::memchr(bytes.data() + start, '\r', size_t(limit - start));
        const qsizetype end = cr ? static_cast<const char *>(cr) - bytes.data() : limit;
        if (end == bytes.size()) {
            addToPartial(bytes.sliced(start));
            return;
        }
        qsizetype next = end;
        while (next < bytes.size() && bytes[next] == '\r')
            ++next;
        if (next == bytes.size()) {
            addToPartial(bytes.sliced(start));
            partialEndsInCr = true;
            return;
        }
        if (bytes[next] == '\n')
            ++next;
        partialEndsInCr = false;
        const QByteArrayView piece = bytes.sliced(start, end - start);
        if (partial.isEmpty() && !partialOverflow) {
            physicalLine(piece, false);
        } else {
            addToPartial(piece);
            physicalLine(partial, partialOverflow);
            partial.clear();
            partialOverflow = false;
        }
        start = next;
    }
}

void VCardReader::State::addToPartial(QByteArrayView bytes)
{
    if (partialOverflow)
        return;
    if (partial.size() + bytes.size() > MaxPropertySize) {
        // Its start is kept, to tell a fold from a new property.
        partial.truncate(64);
        partial.squeeze();
        partialOverflow = true;
        return;
    }
    partial.append(bytes);
}

void VCardReader::State::physicalLine(QByteArrayView line, bool overflow)
{
    while (line.endsWith('\r'))
        line.chop(1);
    if (softBreakOpen) {
        if (!logicalOverflow)
            logical.chop(1); // the soft break's "="
        appendToLogical(line);
        logicalOverflow |= overflow;
        softBreakOpen = logicalQuotedPrintable && line.endsWith('=');
        return;
    }
    if (!line.isEmpty() && (line.front() == ' ' || line.front() == '\t') && hasLogical) {
        appendToLogical(line.sliced(1));
        logicalOverflow |= overflow;
    } else {
        if (line.isEmpty())
            return;
        endLogical();
        hasLogical = true;
        appendToLogical(line);
        logicalOverflow = overflow;
    }
    if (!logicalHeadRead)
        readLogicalHead();
    softBreakOpen = logicalQuotedPrintable && line.endsWith('=');
}

void VCardReader::State::appendToLogical(QByteArrayView piece)
{
    if (logicalOverflow)
        return;
    if (logical.size() + piece.size() > MaxPropertySize) {
        logicalOverflow = true;
        logical = QByteArray();
        return;
    }
    logical.append(piece);
}

void VCardReader::State::readLogicalHead()
{
    const qsizetype colon = logical.indexOf(':');
    if (colon < 0)
        return;
    logicalHeadRead = true;
    logicalQuotedPrintable =
        QByteArrayView(logical).first(colon).toByteArray().toUpper().contains("QUOTED-PRINTABLE");
}

void VCardReader::State::endLogical()
{
    if (hasLogical && !logicalOverflow)
        property(logical);
    logical.clear();
    hasLogical = false;
    logicalOverflow = false;
    logicalHeadRead = false;
    logicalQuotedPrintable = false;
    softBreakOpen = false;
}

namespace
{
// The value of an END line that has the next card's BEGIN glued to it:
// "VCARDBEGIN:VCARD", blanks between them or not.
bool isGluedBegin(QByteArrayView value)
{
    value = value.trimmed();
    if (value.size() < 5 || !sameText(value.first(5), "VCARD"))
        return false;
    return sameText(value.sliced(5).trimmed(), "BEGIN:VCARD");
}
} // namespace

void VCardReader::State::property(QByteArrayView line)
{
    const bool agentBefore = std::exchange(afterAgent, false);
    std::optional<Property> p = parseProperty(line, detail);
    if (!p)
        return;
    if (p->name == "BEGIN" && sameText(p->rawValue.trimmed(), "VCARD")) {
        if (agentDepth > 0) {
            ++agentDepth; // a card inside the AGENT's card
        } else if (!open.empty() && agentBefore) {
            agentDepth = 1; // the AGENT's own card, inside this one
        } else {
            if (!open.empty()) {
                ++result.nestedCards;
                open.back().interrupted = true;
            }
            beginCard();
        }
        return;
    }
    if (p->name == "END") {
        const bool glued = agentDepth == 0 && isGluedBegin(p->rawValue);
        if (!glued && !sameText(p->rawValue.trimmed(), "VCARD"))
            return;
        if (agentDepth > 0) {
            --agentDepth;
        } else if (!open.empty()) {
            endCard();
        }
        if (glued) {
            ++result.gluedCards;
            if (!open.empty())
                open.back().interrupted = true;
            beginCard();
        }
        return;
    }
    if (open.empty() || agentDepth > 0)
        return; // outside any card, or in an AGENT's card
    if (p->name == "AGENT") {
        // 2.1 writes the agent's card on the lines after "AGENT:"; some
        // writers start it on the AGENT line itself.
        const QByteArray value = p->rawValue.trimmed();
        if (value.isEmpty())
            afterAgent = true;
        else if (sameText(value, "BEGIN:VCARD"))
            agentDepth = 1;
        return;
    }
    if (open.back().wanted)
        open.back().properties.push_back(std::move(*p));
}

bool VCardReader::State::isWanted(int number)
{
    if (!wanted)
        return true;
    // Numbers are given ascending, as the cards begin.
    while (nextWanted < wanted->size() && (*wanted)[nextWanted] < number)
        ++nextWanted;
    return nextWanted < wanted->size() && (*wanted)[nextWanted] == number;
}

void VCardReader::State::beginCard()
{
    if (open.size() >= kMaxOpen) {
        // Too deep: the innermost open card ends as it stands.
        Frame frame = std::move(open.back());
        open.pop_back();
        makeContact(frame);
    }
    Frame frame;
    frame.number = ++result.cards;
    frame.wanted = isWanted(frame.number);
    open.push_back(std::move(frame));
}

void VCardReader::State::endCard()
{
    Frame frame = std::move(open.back());
    open.pop_back();
    makeContact(frame);
}

void VCardReader::State::finishOpenCards()
{
    // The innermost card is cut short by the end of the text, unless a card
    // begun inside it cut it short before; those around it were.
    while (!open.empty()) {
        Frame frame = std::move(open.back());
        open.pop_back();
        if (frame.interrupted)
            makeContact(frame);
        else
            cutCard(frame);
    }
}

void VCardReader::State::cutCard(Frame &frame)
{
    result.cutCards << CutCard{frame.number, frame.wanted ? cardName(frame) : QString()};
}

QString VCardReader::State::cardName(const Frame &frame)
{
    QString given, family;
    for (const Property &p : frame.properties) {
        if (p.name == "FN") {
            const QString name = unescaped(text(p)).trimmed();
            if (!name.isEmpty())
                return name;
        } else if (p.name == "N" && given.isEmpty() && family.isEmpty()) {
            const QStringList parts = components(text(p));
            family = parts.value(0).trimmed();
            given = parts.value(1).trimmed();
        }
    }
    return (given + QLatin1Char(' ') + family).trimmed();
}

QString VCardReader::State::text(const Property &p)
{
    const QByteArray bytes = valueBytes(p);
    // In a UTF-16 file the text is ours, in UTF-8; only bytes given by a
    // transfer encoding are in the CHARSET named.
    if (utf16 && p.encoding == Encoding::None)
        return QString::fromUtf8(bytes);
    if (!p.charset.isEmpty() && !isAscii(bytes)) {
        // Latin-1 is read as Windows-1252, its superset in every printable
        // character, as exporters that name it write the latter.
        const QByteArray &cs = p.charset;
        if (cs == "windows-1252" || cs == "cp1252" || cs == "x-cp1252" || cs == "iso-8859-1" ||
            cs == "latin1" || cs == "iso8859-1")
            return fromWindows1252(bytes);
        if (cs == "utf-8" || cs == "utf8")
            return QString::fromUtf8(bytes);
        if (cs == "us-ascii" || cs == "ascii")
            return fromUnnamedCharset(bytes); // mislabelled: the bytes are not ASCII
        auto it = decoders.find(cs);
        if (it == decoders.end()) {
            QStringDecoder decoder(cs.constData(), QStringConverter::Flag::Stateless);
            it = decoders
                     .emplace(cs, decoder.isValid() ? std::optional<QStringDecoder>(std::move(decoder))
                                                    : std::nullopt)
                     .first;
        }
        if (it->second)
            return it->second->decode(bytes);
    }
    return fromUnnamedCharset(bytes);
}

void VCardReader::State::makeContact(Frame &frame)
{
    if (!frame.wanted)
        return;
    const std::vector<Property> &card = frame.properties;
    // The item groups' own labels (X-ABLabel and the like).
    QHash<QByteArray, QString> groupLabels;
    for (const Property &p : card)
        if (!p.group.isEmpty() && p.name.startsWith("X-") && p.name.endsWith("LABEL"))
            groupLabels.insert(p.group, unescaped(text(p)));
    auto labelOf = [&](const Property &p) {
        if (!p.group.isEmpty())
            if (const auto it = groupLabels.constFind(p.group); it != groupLabels.cend() && !it->isEmpty())
                return *it;
        return labelOfTypes(p.types);
    };

    SystemContact c;
    c.file = file;
    c.card = frame.number;
    bool group = false, hasName = false, hasOrganization = false, hasKind = false;
    QStringList members;
    QString formattedName;
    for (const Property &p : card) {
        const QByteArray &n = p.name;
        if (n == "UID") {
            if (c.identifier.isEmpty())
                c.identifier = withoutUuidScheme(text(p));
        } else if (n == "N") {
            // Of two N (or ORG) lines the first counts.
            if (hasName)
                continue;
            hasName = true;
            const QStringList parts = components(text(p));
            c.familyName = parts.value(0).trimmed();
            c.givenName = parts.value(1).trimmed();
        } else if (n == "FN") {
            if (formattedName.isEmpty())
                formattedName = unescaped(text(p));
        } else if (n == "ORG") {
            if (hasOrganization)
                continue;
            hasOrganization = true;
            c.organizationName = components(text(p)).value(0).trimmed();
        } else if (n == "TITLE") {
            if (c.jobTitle.isEmpty())
                c.jobTitle = unescaped(text(p));
        } else if (n == "BDAY") {
            if (!c.birthday.isValid())
                c.birthday = dateOfBirthday(text(p));
        } else if (n == "PHOTO") {
            if (c.imageData.isEmpty()) {
                QByteArray data = photoBytes(p);
                // A list decodes the photos it shows; an import checks them.
                if (detail == Detail::Names || isImage(data))
                    c.imageData = std::move(data);
            }
        } else if (n == "TEL") {
            QString number = unescaped(text(p));
            // vCard 4.0 writes a number as a tel: URI (VALUE=uri).
            if (number.trimmed().startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
                number = number.trimmed().mid(4);
            c.phoneNumbers << LabeledValue{labelOf(p), number};
        } else if (n == "EMAIL") {
            c.emailAddresses << LabeledValue{labelOf(p), unescaped(text(p))};
        } else if (n == "URL") {
            c.urlAddresses << LabeledValue{labelOf(p), unescaped(text(p))};
        } else if (n == "ADR") {
            const QStringList a = components(text(p));
            c.postalAddresses << PostalAddress{labelOf(p), a.value(2), a.value(3),
                                               a.value(4), a.value(5), a.value(6)};
        } else if (n == "KIND" || n == "X-ADDRESSBOOKSERVER-KIND") {
            // KIND may appear once; of more, the first counts.
            if (std::exchange(hasKind, true))
                continue;
            group = text(p).trimmed().compare(QLatin1String("group"), Qt::CaseInsensitive) == 0;
        } else if (n == "MEMBER" || n == "X-ADDRESSBOOKSERVER-MEMBER") {
            members << withoutUuidScheme(text(p));
        }
    }
    frame.properties = {};
    if (c.identifier.isEmpty() && !piece)
        c.identifier = source + QLatin1Char('#') + QString::number(frame.number - 1);
    if (group)
        result.groups << SystemContactGroup{c.identifier, formattedName, members, frame.number};
    else
        result.contacts << std::move(c);
}

VCardReader::VCardReader(const QString &source, Detail detail, int file) : d(std::make_unique<State>())
{
    d->source = source;
    d->detail = detail;
    d->file = file;
}

VCardReader::~VCardReader() = default;

void VCardReader::setWanted(std::vector<int> cardNumbers)
{
    d->wanted = std::move(cardNumbers);
    d->nextWanted = 0;
}

void VCardReader::addData(QByteArrayView bytes)
{
    if (d->encodingChecked) {
        d->addText(bytes);
        return;
    }
    // Too few bytes yet to tell the encoding.
    d->firstBytes.append(bytes);
    if (d->firstBytes.size() >= kEncodingProbe)
        d->checkEncoding(std::exchange(d->firstBytes, QByteArray()));
}

QList<SystemContact> VCardReader::takeContacts()
{
    return std::exchange(d->result.contacts, {});
}

void VCardReader::readAsPiece()
{
    d->piece = true;
}

bool VCardReader::endsBetweenCards()
{
    if (!d->encodingChecked)
        d->checkEncoding(std::exchange(d->firstBytes, QByteArray()));
    if (d->utf16 || !d->partial.isEmpty() || d->partialOverflow || d->softBreakOpen)
        return false;
    d->endLogical();
    return d->open.empty() && d->agentDepth == 0 && !d->afterAgent;
}

VCardReader::Result VCardReader::finish()
{
    if (!d->encodingChecked)
        d->checkEncoding(std::exchange(d->firstBytes, QByteArray()));
    if (!d->highSurrogate.isEmpty())
        d->addLines(std::exchange(d->highSurrogate, QString()).toUtf8());
    if (!d->partial.isEmpty() || d->partialOverflow) {
        d->physicalLine(d->partial, d->partialOverflow);
        d->partial.clear();
        d->partialOverflow = false;
    }
    d->endLogical();
    d->finishOpenCards();
    return std::move(d->result);
}

VCardReader::Result VCardReader::read(const QByteArray &bytes, const QString &source)
{
    VCardReader reader(source);
    reader.addData(bytes);
    return reader.finish();
}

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
