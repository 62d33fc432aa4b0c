#include "shell/DataConteiner.h"

#include "platform/Localization.h"
#include "platform/UserDefaults.h"

DataConteiner &DataConteiner::shared()
{
    static DataConteiner instance;
    return instance;
}

int DataConteiner::contactsDisplayOrder() const
{
    const QStringList languages = Localization::preferredLanguages();
    const QString first = languages.isEmpty() ? QString() : languages.first();
    for (const char *cjk : {"zh-Hant", "zh-Hans", "ja", "ko"})
        if (first == QLatin1String(cjk))
            return 1;
    return int(UserDefaults::standard().integerForKey(QStringLiteral("ContactDisplayOrder")));
}
