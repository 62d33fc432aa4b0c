#pragma once

// The index of each record kind in the store's schema (StoreSchema).
namespace StoreEntity
{
enum : int {
    Task = 0,
    Project = 1,
    Category = 2,
    Tags = 3,
    Location = 4,
    Contacts = 5,
    Company = 6,
    ContactCategory = 7,
    ContactGroup = 8,
    Phone = 9,
    Email = 10,
    URL = 11,
    Address = 12,
    PhoneType = 13,
    EmailType = 14,
    AddressType = 15,
    URLType = 16,
    Note = 17,
    SearchIndex = 18,
    Count = 19
};
}
