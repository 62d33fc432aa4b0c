#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

// One scheduled local notification; "TASK_ID_KEY" in userInfo names its task.
struct LocalNotification {
    QString title;
    QString informativeText;
    QDateTime deliveryDate;
    QVariantMap userInfo;
};
