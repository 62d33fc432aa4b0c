#pragma once

// The shared settings container of the app (icons come later).
class DataConteiner
{
public:
    static DataConteiner &shared();
    // 1 (family name first) for the Chinese, Japanese and Korean
    // localisations; otherwise the user default "ContactDisplayOrder", 0
    // when absent. 0 puts the given name first.
    int contactsDisplayOrder() const;
};
