#pragma once

#include "cards/CardPanel.h"
#include "model/QMCompany.h"
#include "uikit/rows/LongTextEdit.h"

#include <map>
#include <memory>

class ImageButton;
class Label;

// The company panel: one stored company in preview or edited over its copy
// (title row with photo and name, "Details", the typed-item sections, the
// company's contacts). Embedded: the Companies list's panel; pushed: one
// on the detail stack.
class CompanyDetailViewController : public CardPanel
{
    Q_OBJECT
public:
    CompanyDetailViewController(EntityCompany *company, PanelPlacement placement, QWidget *parent = nullptr);
    ~CompanyDetailViewController() override;

    Kind kind() const override { return Kind::CompanyPanel; }
    EntityCompany *shownCompany() const { return m_record; }

    // The edit copy's face.
    QMCompany &company() { return *m_company; }

    // Rows, by outlet: rowTitle, rowDetails, rowSeperator1, rowPhones,
    // rowAddress, rowEmails, rowURLs, rowSeperator2, rowContact.
    RowItemView *row(const QString &outlet) const;
    double height(const QString &outlet) const { return rowHeight(row(outlet)); }

    LongTextEdit *textFieldName() const { return m_name; }
    LongTextEdit *textFieldDetails() const { return m_details; }
    ImageButton *buttonDeleteDetails() const { return m_buttonDeleteDetails; }

    void clickButtonDeleteDetails();

    // The rows' heights for measured texts (the text or the placeholder).
    static double titleHeight(const QFont &font, const QString &text, double rowWidth);
    static double detailHeight(const QFont &font, const QString &text, double rowWidth, bool editing,
                               bool hasDetails);

protected:
    Record *record() const override;
    QMCardValues &values() const override { return *m_company; }
    void resetCopy() override;
    void loadRows() override;
    QWidget *firstField() const override;
    void prepareDone() override;
    void layoutTitle() override;
    std::vector<QWidget *> ownDeleteButtons() const override;
    void followWhileEditing() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildRows();
    void layoutDetails();
    void setSeparators();

    EntityCompany *m_record = nullptr;
    std::unique_ptr<QMCompany> m_company;
    bool m_filling = false;
    std::map<QString, RowItemView *> m_rows;
    LongTextEdit *m_name = nullptr;
    Label *m_labelDetails = nullptr;
    LongTextEdit *m_details = nullptr;
    ImageButton *m_buttonDeleteDetails = nullptr;
};
