#include "model/QMContacts.h"

#include "platform/Localization.h"
#include "platform/UserDefaults.h"

namespace
{
QMContacts::NameOrderSource &nameOrderSource()
{
    static QMContacts::NameOrderSource source;
    return source;
}

// Family name first for these languages, else the "ContactDisplayOrder" setting.
int defaultNameOrder()
{
    const QStringList languages = Localization::preferredLanguages();
    const QString first = languages.isEmpty() ? QString() : languages.first();
    for (const char *language : {"zh-Hant", "zh-Hans", "ja", "ko"})
        if (first == QLatin1String(language))
            return 1;
    return int(UserDefaults::standard().integerForKey(QStringLiteral("ContactDisplayOrder")));
}
} // namespace

void QMContacts::setNameOrderSource(NameOrderSource source)
{
    nameOrderSource() = std::move(source);
}

int QMContacts::contactsDisplayOrder()
{
    return nameOrderSource() ? nameOrderSource()() : defaultNameOrder();
}

QString QMContacts::fullName(const QString &firstName, const QString &lastName, int order)
{
    if (!firstName.isEmpty() && !lastName.isEmpty())
        return order == 0 ? firstName + QLatin1Char(' ') + lastName : lastName + QLatin1Char(' ') + firstName;
    if (!firstName.isEmpty())
        return firstName;
    if (!lastName.isEmpty())
        return lastName;
    return QStringLiteral("");
}

QString QMContacts::fullName() const
{
    return fullName(m_firstName, m_lastName, contactsDisplayOrder());
}
