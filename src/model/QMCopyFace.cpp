/*
 * Binds a face to an owned or borrowed edit copy and maps empty optionals to invalid variants.
 */
#include "model/QMCopyFace.h"

#include "platform/objectstore/Record.h"

// m_own must stay declared before m_copy, which is initialized from it.
QMCopyFace::QMCopyFace(int entityIndex) : m_own(std::make_shared<EditCopy>(entityIndex)), m_copy(m_own.get())
{
}

QMCopyFace::QMCopyFace(Record *record) : m_own(std::make_shared<EditCopy>(record)), m_copy(m_own.get()) {}

// m_own stays null, so this face does not keep the copy alive.
QMCopyFace::QMCopyFace(EditCopy *copy) : m_copy(copy) {}

std::optional<qint64> QMCopyFace::optionalInteger(int attr) const
{
    const QVariant v = m_copy->value(attr);
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toLongLong();
}

void QMCopyFace::setOptionalInteger(int attr, std::optional<qint64> v)
{
    m_copy->setValue(attr, v ? QVariant(*v) : QVariant());
}
