/*
 * Converts between raw stored variants and typed filter values. read() applies the rules of the
 * key's Form and settles the Kind; toVariant() goes the other way and has work to do just for
 * absent values and lists, because for the other kinds m_value is already what gets stored. Data
 * that does not fit is carried along unchanged as Unreadable.
 */
#include "store/FilterValue.h"

namespace
{
bool isNumeric(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
    // Bool counts as numeric, so a stored true reads as 1 and is written back as the number 1.
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool isList(const QVariant &v)
{
    return v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList;
}
} // namespace

QString FilterValue::anyMarker()
{
    // Built from code points, so the marker does not depend on the encoding of the source file.
    static const QString marker = QString(QChar(0x00B1)) + QChar(0x0023);
    return marker;
}

QString FilterValue::noneMarker()
{
    // The same two characters as the any marker in reverse order, so the order is what tells them
    // apart.
    static const QString marker = QString(QChar(0x0023)) + QChar(0x00B1);
    return marker;
}

FilterValue FilterValue::any()
{
    return {Kind::Any, anyMarker()};
}
FilterValue FilterValue::none()
{
    return {Kind::None, noneMarker()};
}
FilterValue FilterValue::text(const QString &text)
{
    return {Kind::Text, text};
}
FilterValue FilterValue::number(qint64 number)
{
    return {Kind::Number, number};
}

FilterValue FilterValue::date(const QDateTime &date)
{
    // An invalid date becomes Absent, which makes FilterEntry::setField() remove the field.
    return date.isValid() ? FilterValue(Kind::Date, date) : FilterValue();
}

FilterValue FilterValue::reference(const QString &identifier)
{
    return {Kind::Reference, identifier};
}

FilterValue FilterValue::references(const QStringList &identifiers)
{
    return {Kind::ReferenceList, QVariant(identifiers)};
}

QStringList FilterValue::references() const
{
    return m_kind == Kind::ReferenceList ? m_value.toStringList() : QStringList();
}

FilterValue FilterValue::read(const QVariant &stored, Form form)
{
    // A field missing from the dictionary arrives as an invalid variant and reads as Absent, not
    // as Unreadable.
    if (!stored.isValid())
        return {};
    const bool isText = stored.typeId() == QMetaType::QString;
    const QString text = isText ? stored.toString() : QString();
    // Keeps the raw variant itself, so toVariant() can return it without loss.
    const auto unreadable = [&] { return FilterValue(Kind::Unreadable, stored); };
    switch (form) {
    case Form::Text:
        return isText ? FilterValue::text(text) : unreadable();
    case Form::Number: {
        if (isText && text == anyMarker())
            return any();
        if (isNumeric(stored))
            return number(stored.toLongLong());
        bool ok = false;
        // Text "12" gives the number 12, while "12a" and the empty string leave ok false and
        // become Unreadable, as does a value that is neither text nor numeric.
        const qint64 n = isText ? text.toLongLong(&ok) : 0;
        return ok ? number(n) : unreadable();
    }
    case Form::Reference:
        if (!isText)
            return unreadable();
        if (text == anyMarker())
            return any();
        if (text == noneMarker())
            return none();
        // The remaining strings count as identifiers, so an empty string is a reference with an
        // empty identifier and not none.
        return reference(text);
    case Form::ReferenceList: {
        if (isText && text == anyMarker())
            return any();
        // The none marker has no meaning in this form: as text that is no list, it reads as
        // Unreadable.
        if (!isList(stored))
            return unreadable();
        QStringList ids;
        for (const QVariant &v : stored.toList())
            ids << v.toString();
        return FilterValue(Kind::ReferenceList, QVariant(ids));
    }
    case Form::Date: {
        if (isText && text == anyMarker())
            return any();
        QDateTime d;
        // A date-time is taken as it is, a plain date becomes the start of that day in local time,
        // and text must be in ISO format. Text that parses is written back as a QDateTime.
        if (stored.typeId() == QMetaType::QDateTime)
            d = stored.toDateTime();
        else if (stored.typeId() == QMetaType::QDate)
            d = stored.toDate().startOfDay();
        else if (isText)
            d = QDateTime::fromString(text, Qt::ISODate);
        return d.isValid() ? FilterValue(Kind::Date, d) : unreadable();
    }
    }
    return unreadable();
}

QVariant FilterValue::toVariant() const
{
    switch (m_kind) {
    case Kind::Absent:
        return {};
    case Kind::ReferenceList: {
        QVariantList list;
        // m_value holds a QStringList; copying it item by item yields the QVariantList that is
        // stored.
        for (const QString &id : m_value.toStringList())
            list << id;
        return list;
    }
    default:
        return m_value;
    }
}

bool FilterValue::operator==(const FilterValue &other) const
{
    // The kind counts as well, so the text "5" and the reference "5" differ. Lists from read() and
    // references() are both held as QStringList and compare by content.
    return m_kind == other.m_kind && m_value == other.m_value;
}
