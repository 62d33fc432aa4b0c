/*
 * Connects the generic list tab to a record model and its cell painter, leaving the subclass to
 * supply the records and their content.
 */
#include "contacts/RecordListTab.h"

#include "contacts/RecordListCell.h"
#include "contacts/RecordListModel.h"
#include "uikit/views/TableViewExtended.h"

RecordListTab::RecordListTab(QWidget *parent) : ListTab(parent)
{
    // contentOf is pure virtual here, but the model starts with no records, so the callback has
    // nothing to ask for until loadRows runs.
    m_model = new RecordListModel([this](const Record *r) { return contentOf(r); }, table());
    m_cell = new RecordListCell(m_model, table());
    setListModel(m_model, m_cell);
}

RecordListTab::~RecordListTab() = default;

Record *RecordListTab::listedRecord(int row) const
{
    return m_model->recordAt(row);
}

int RecordListTab::rowOfListed(const Record *record) const
{
    return m_model->rowOf(record);
}

void RecordListTab::loadRows()
{
    m_model->setRecords(fetchRecords());
}

void RecordListTab::clearRows()
{
    m_model->setRecords({});
}
