#pragma once

#include "store/EditCopy.h"

#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class Record;

// The base of the typed faces (QMContacts, QMPhone, ...): a face reads and
// writes one edit copy, its own (a record not made yet, or a stored one) or
// a child copy that belongs to another face's copy. Copies of a face share
// its copy.
class QMCopyFace
{
public:
    EditCopy &copy() const { return *m_copy; }
    // Writes the copy into the store (never saves); see EditCopy::apply.
    bool apply(QString *error = nullptr) const { return m_copy->apply(error); }

protected:
    explicit QMCopyFace(int entityIndex);
    explicit QMCopyFace(Record *record);
    // A face over a copy that another owner keeps.
    explicit QMCopyFace(EditCopy *copy);

    QString text(int attr) const { return m_copy->text(attr); }
    void setText(int attr, const QString &v) { m_copy->setValue(attr, v); }
    QDateTime date(int attr) const { return m_copy->value(attr).toDateTime(); }
    void setDate(int attr, const QDateTime &v)
    {
        m_copy->setValue(attr, v.isValid() ? QVariant(v) : QVariant());
    }
    std::optional<qint64> optionalInteger(int attr) const;
    void setOptionalInteger(int attr, std::optional<qint64> v);
    template <class T> T *toOne(int rel) const { return static_cast<T *>(m_copy->toOne(rel)); }
    void setToOne(int rel, Record *v) { m_copy->setToOne(rel, v); }
    template <class T> std::vector<T *> toMany(int rel) const
    {
        std::vector<T *> out;
        for (Record *r : m_copy->toMany(rel))
            out.push_back(static_cast<T *>(r));
        return out;
    }
    template <class T> void setToMany(int rel, const std::vector<T *> &v)
    {
        m_copy->setToMany(rel, std::vector<Record *>(v.begin(), v.end()));
    }

private:
    std::shared_ptr<EditCopy> m_own;
    EditCopy *m_copy = nullptr;
};
