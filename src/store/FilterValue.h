#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

// One value of a filter entry, read in the form its key takes. The markers
// are compared by code point: "±#" (U+00B1 U+0023) means any, "#±" (U+0023
// U+00B1) means none. A stored value of a form no writer produces reads as
// Unreadable: readers skip it, and it is written back as it was.
class FilterValue
{
public:
    enum class Kind { Absent, Any, None, Text, Number, Date, Reference, ReferenceList, Unreadable };
    // How a key's value is read.
    enum class Form {
        Text,          // "Title": any text
        Number,        // type, status, priority, "Active": "±#" or a whole number
        Reference,     // one record: "±#", "#±" or an identifier
        ReferenceList, // records: an array of identifiers; "±#" any
        Date,          // "From", "To": a date or "±#"
    };

    static QString anyMarker();
    static QString noneMarker();

    FilterValue() = default;
    static FilterValue any();
    static FilterValue none();
    static FilterValue text(const QString &text);
    static FilterValue number(qint64 number);
    static FilterValue date(const QDateTime &date);
    static FilterValue reference(const QString &identifier);
    static FilterValue references(const QStringList &identifiers);

    // Never throws: what does not fit the form is Unreadable.
    static FilterValue read(const QVariant &stored, Form form);
    // The stored form: markers as text, numbers as integers, dates as
    // QDateTime, lists as QVariantList; Unreadable gives back what was read.
    QVariant toVariant() const;

    Kind kind() const { return m_kind; }
    bool isAny() const { return m_kind == Kind::Any; }
    bool isNone() const { return m_kind == Kind::None; }
    // Text and Reference.
    QString text() const
    {
        return m_kind == Kind::Text || m_kind == Kind::Reference ? m_value.toString() : QString();
    }
    qint64 number() const { return m_kind == Kind::Number ? m_value.toLongLong() : 0; }
    QDateTime date() const { return m_kind == Kind::Date ? m_value.toDateTime() : QDateTime(); }
    QStringList references() const;

    bool operator==(const FilterValue &other) const;
    bool operator!=(const FilterValue &other) const { return !(*this == other); }

private:
    FilterValue(Kind kind, QVariant value) : m_kind(kind), m_value(std::move(value)) {}

    Kind m_kind = Kind::Absent;
    QVariant m_value;
};
