#pragma once

#include "cards/NewCardWindow.h"

class QPlainTextEdit;

// The window in which the user makes one company: photo, name, details,
// phones, addresses, e-mails, web addresses and its contacts, stored only
// by Save.
class WindowNewCompany : public NewCardWindow
{
    Q_OBJECT
public:
    explicit WindowNewCompany(QWidget *parent = nullptr);

    // Sets the toolbar's maker of new-company windows.
    static void install();

    RowItemView *rowTitle() const { return m_rowTitle; }
    RowItemView *rowDetails() const { return m_rowDetails; }
    QPlainTextEdit *textFieldName() const { return m_textFieldName; }
    QPlainTextEdit *textFieldDetails() const { return m_textFieldDetails; }
    QWidget *buttonDeleteDetails() const { return m_buttonDeleteDetails; }

    void clickButtonDeleteDetails();
    // The title and details rows sized for their text.
    void titleHeight();
    void detailHeight();

    // A row's height for a text measured within `width` (lines broken by
    // characters): max(measured + extra, minimum).
    static double measuredHeight(const QString &text, const QFont &font, double width, double extra,
                                 double minimum);

protected:
    bool nameEmpty() const override;
    void focusName() override;
    void trimNames() override;
    std::vector<QWidget *> ownDeleteButtons() const override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    RowItemView *m_rowTitle = nullptr;
    RowItemView *m_rowDetails = nullptr;
    QPlainTextEdit *m_textFieldName = nullptr;
    QPlainTextEdit *m_textFieldDetails = nullptr;
    QWidget *m_buttonDeleteDetails = nullptr;
};
