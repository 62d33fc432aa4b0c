#pragma once

#include <QPlainTextEdit>

// A multi-line text field in which Return and Tab insert a newline and a tab
// instead of ending the edit or moving the focus; every other key behaves as
// in a plain text field.
class QMReturnKeyTextField : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit QMReturnKeyTextField(QWidget *parent = nullptr);

    QString text() const { return toPlainText(); }
    void setText(const QString &text) { setPlainText(text); }

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
