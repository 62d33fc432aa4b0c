#pragma once

#include "platform/Alert.h"

#include <QDialog>

class QPushButton;

// Our own modal alert: title, message, buttons in the given order. Return
// and Space answer the focused button (Return the first one while the focus
// is on none), Escape the non-destructive one.
class AlertDialog : public QDialog {
    Q_OBJECT
public:
    explicit AlertDialog(const AlertRequest &request, QWidget *parent = nullptr);

    int answer() const { return m_answer; }
    QList<QPushButton *> buttons() const { return m_buttons; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    AlertRequest m_request;
    QList<QPushButton *> m_buttons;
    int m_answer = 0;
};
