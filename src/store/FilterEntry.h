#pragma once

#include "store/FilterValue.h"

#include <QVariantMap>

// One entry of a filter dictionary: "Key", "Enabled" and "Value" (or "From"
// and "To" for "Period"). It keeps the whole stored dictionary, so fields it
// does not know and values it does not change are written back as they were.
class FilterEntry
{
public:
    FilterEntry() = default;
    // form: how this key's values are read.
    FilterEntry(const QVariant &stored, FilterValue::Form form);
    // A new entry of a key with a value.
    static FilterEntry make(const QString &key, bool enabled, const FilterValue &value,
                            FilterValue::Form form);
    // A new "Period" entry.
    static FilterEntry makePeriod(bool enabled, const FilterValue &from, const FilterValue &to);

    // A stored element that is no dictionary: kept, never matched.
    bool isDictionary() const { return m_stored.typeId() == QMetaType::QVariantMap; }
    QString key() const;
    bool enabled() const;
    FilterValue value() const { return field(QStringLiteral("Value")); }
    FilterValue from() const { return field(QStringLiteral("From")); }
    FilterValue to() const { return field(QStringLiteral("To")); }

    void setEnabled(bool enabled);
    void setValue(const FilterValue &value) { setField(QStringLiteral("Value"), value); }
    void setFrom(const FilterValue &value) { setField(QStringLiteral("From"), value); }
    void setTo(const FilterValue &value) { setField(QStringLiteral("To"), value); }

    QVariant toVariant() const { return m_stored; }

private:
    FilterValue field(const QString &name) const;
    void setField(const QString &name, const FilterValue &value);

    QVariant m_stored;
    FilterValue::Form m_form = FilterValue::Form::Text;
};
