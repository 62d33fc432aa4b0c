#pragma once

class CustomSearchField;

// Told after each mouse-down in a CustomSearchField.
class SearchFieldDelegate
{
public:
    virtual ~SearchFieldDelegate() = default;
    virtual void searchFieldDidMouseClickked(CustomSearchField *field) { (void)field; }
};
