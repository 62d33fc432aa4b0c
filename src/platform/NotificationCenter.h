#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <vector>

// One named notification: plain string name, an optional object and info.
// Records travel as QVariant::fromValue(pointer); objectAs<T>() reads them back.
struct Notification {
    QString name;
    QVariant object;
    QVariantMap userInfo;

    template <class T> T *objectAs() const
    {
        return object.canConvert<T *>() ? object.value<T *>() : nullptr;
    }
};

// The process-wide centre of named notifications. Delivery is synchronous, in
// the order of posting and, for one post, in the order of registration. An
// observer belongs to an owner QObject and is dropped when the owner goes.
class NotificationCenter
{
public:
    using Handler = std::function<void(const Notification &)>;

    static NotificationCenter &defaultCenter();

    // Registers fn for name; an empty name observes every notification.
    // Returns a token for removeObserver(token).
    int observe(const QString &name, QObject *owner, Handler fn);
    void removeObserver(int token);
    void removeObserver(QObject *owner);
    void removeObserver(QObject *owner, const QString &name);

    void post(const QString &name, const QVariant &object = QVariant(),
              const QVariantMap &userInfo = QVariantMap());

    int observerCount(const QString &name) const;

private:
    struct Entry {
        int token;
        QString name;
        QPointer<QObject> owner;
        Handler fn;
        bool ownerBound = false;
        bool removed = false;
    };
    void compact();
    // Whether some observer may take a post of this name: a post nobody
    // observes (one for each of thousands of tasks deleted) costs nothing.
    bool observed(const QString &name);

    std::vector<Entry> m_entries;
    // The names observed, made again after a change of the observers.
    QSet<QString> m_names;
    bool m_namesStale = true;
    int m_nextToken = 1;
    int m_dispatchDepth = 0;
};
