#pragma once

#include "ContactsFixture.h"

#include "contacts/RecordListModel.h"
#include "support/ScriptedAlerts.h"
#include "uikit/views/TableViewExtended.h"

#include <QTest>
#include <memory>

// A record list tab (Tab: the class the test holds it as) shown in the
// fixture's list area, with what its table lists and selects.
template <class Tab> class RecordListFixture : public ContactsFixture
{
protected:
    void TearDown() override
    {
        tab.reset();
        ContactsFixture::TearDown();
    }
    // Saves the store, then shows the tab `make` returns, 1000 × 650.
    template <class Make> auto *showTab(Make make)
    {
        save();
        tab = make();
        tab->resize(1000, 650);
        tab->show();
        QApplication::processEvents();
        return static_cast<Tab *>(tab.get());
    }
    QStringList titles() const
    {
        QStringList out;
        for (int i = 0; i < tab->model()->rowCount(); ++i)
            out << tab->model()->index(i, 0).data().toString();
        return out;
    }
    QStringList selectedTitles() const
    {
        QStringList out;
        for (int row : tab->table()->selectedRows())
            out << tab->model()->index(row, 0).data().toString();
        return out;
    }
    // The record of the stub panel on show; none without one.
    Record *panelRecord() const
    {
        auto *panel = static_cast<StubPanel *>(tab->shownPanel());
        return panel ? panel->record : nullptr;
    }
    void pressDelete()
    {
        tab->table()->setFocus();
        QTest::keyClick(tab->table(), Qt::Key_Delete);
        QApplication::processEvents();
    }

    std::unique_ptr<Tab> tab;
    ScriptedAlerts alerts;
};
