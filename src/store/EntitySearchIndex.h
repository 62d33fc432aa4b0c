#pragma once

#include "platform/objectstore/RecordSet.h"
#include "store/StoreEntity.h"

#include <QDateTime>
#include <QString>
#include <optional>

// One row of the global search index: the searchable words of the record named by `objectId`.
class EntitySearchIndex : public Record
{
public:
    static constexpr int EntityIndex = StoreEntity::SearchIndex;
    struct Attr {
        enum : int {
            string,
            objectId,
        };
    };

    QString string() const { return text(Attr::string); }
    void setString(const QString &v) { setText(Attr::string, v); }
    QString objectId() const { return text(Attr::objectId); }
    void setObjectId(const QString &v) { setText(Attr::objectId, v); }
};
