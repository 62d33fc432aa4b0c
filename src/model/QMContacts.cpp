/*
 * Builds a contact's display name from its edit copy, adding the space only when both parts are
 * present.
 */
#include "model/QMContacts.h"

#include "store/StoreHooks.h"

QString QMContacts::fullName(const QString &firstName, const QString &lastName, int order)
{
    // Order 0 turns "Ann" and "Lee" into "Ann Lee"; any other value gives "Lee Ann".
    if (!firstName.isEmpty() && !lastName.isEmpty())
        return order == 0 ? firstName + QLatin1Char(' ') + lastName : lastName + QLatin1Char(' ') + firstName;
    if (!firstName.isEmpty())
        return firstName;
    if (!lastName.isEmpty())
        return lastName;
    return QStringLiteral("");
}

// The shell's name order, read at every call.
QString QMContacts::fullName() const
{
    return fullName(firstName(), lastName(), StoreHooks::displayOrder());
}
