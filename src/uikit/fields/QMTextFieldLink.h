#pragma once

#include <QLineEdit>
#include <functional>

// A value field that acts as a link while it is not editable: hovering a
// non-empty field shows the pointing hand, and a double click runs
// selectBlock with the field's text (the contact rows open the phone, e-mail
// or web address from it). While editable it is a plain text field.
class QMTextFieldLink : public QLineEdit
{
    Q_OBJECT
public:
    using SelectBlock = std::function<void(const QString &)>;

    explicit QMTextFieldLink(QWidget *parent = nullptr);

    void setSelectBlock(SelectBlock block) { m_selectBlock = std::move(block); }
    const SelectBlock &selectBlock() const { return m_selectBlock; }

    bool isEditable() const { return !isReadOnly(); }
    void setEditable(bool editable);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void updateCursor();

    SelectBlock m_selectBlock;
};
