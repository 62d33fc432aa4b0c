#pragma once

class TextFieldDoubleClick;

// Told about every mouse-down a TextFieldDoubleClick receives; the owner
// decides what a click means (the categories list makes a title editable).
class TextFieldDoubleClickDelegate
{
public:
    virtual ~TextFieldDoubleClickDelegate() = default;
    virtual void textFieldDidMouseDoubleClickked(TextFieldDoubleClick *field) { (void)field; }
};
