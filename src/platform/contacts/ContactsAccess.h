#pragma once

#include <QString>

// The system contacts are a folder of vCard files ($XDG_DATA_HOME/contacts).
// Its state stands for the authorisation of the system's contacts store: a
// missing folder is "not determined", a readable one "authorised", one we
// may not read "denied".
class ContactsAccess
{
public:
    enum Status { NotDetermined, Restricted, Denied, Authorized };
    static Status authorizationStatus();
    static QString contactsFolder();
};
