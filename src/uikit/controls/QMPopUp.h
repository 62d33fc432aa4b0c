#pragma once

#include "uikit/controls/PickList.h"
#include "uikit/controls/QMPopUpUI.h"

#include <QPointer>

class PickListModel;
class Popover;
class PopUpViewController;
class QMPopUp;

// What a pick-list pop-up tells its owner; both optional.
class PopUpDelegate {
public:
    virtual ~PopUpDelegate() = default;
    // On a click, before the list opens: set selectedItems / selectedAll here.
    virtual void toPopUpMouseDown(QMPopUp *popUp) { (void)popUp; }
    // "Done" with the checked records.
    virtual void toPopUpSelected(QMPopUp *popUp, const QList<QVariant> &selected)
    {
        (void)popUp, (void)selected;
    }
};

// The kinds of records the application's pick lists offer.
enum class PickListKind { None, Contact, Company, Project, ContactCategory };

// Where the pick lists get their records: the application sets one loader
// per kind (the store's look-ups); a kind without a loader lists nothing.
class PickListLoaders {
public:
    using Loader = std::function<QList<PickItem>()>;
    static void set(PickListKind kind, Loader loader);
    static QList<PickItem> load(PickListKind kind);
};

// The pick-list pop-up: a drawn pop-up whose click opens a floating popover
// at the pointer with a search field, "Mark all", the checked list and
// "Done". Only "Done" reports (to the delegate); any other close drops the
// checks. The owner writes the title.
class QMPopUp : public QMPopUpUI {
    Q_OBJECT
public:
    explicit QMPopUp(PickListKind kind = PickListKind::None, QWidget *parent = nullptr);
    ~QMPopUp() override;

    PickListKind kind() const { return m_kind; }
    // Non-owning.
    void setDelegatePopUp(PopUpDelegate *delegate) { m_delegate = delegate; }
    PopUpDelegate *delegatePopUp() const { return m_delegate; }
    void setSelectedItems(const QList<QVariant> &records) { m_selectedItems = records; }
    QList<QVariant> selectedItems() const { return m_selectedItems; }
    void setSelectedAll(bool all) { m_selectedAll = all; }
    bool selectedAll() const { return m_selectedAll; }
    void setIsNotShowing(bool notShowing) { m_isNotShowing = notShowing; }
    bool isNotShowing() const { return m_isNotShowing; }
    void setSizePopover(const QSize &size) { m_sizePopover = size; }
    QSize sizePopover() const { return m_sizePopover; }

    // Opens the list (as a click does once the delegate was asked).
    void showPopover();
    void closePopover();
    bool isPopoverShown() const;
    // The list's popover and its content, made when first asked for (most
    // pop-ups of a panel are never opened).
    Popover *contentPopover() const;
    PopUpViewController *controller() const;
    // The list's state while open, and its rows as the view reads them.
    PickList &list() { return m_list; }
    PickListModel *listModel() const { return m_model; }

    // Fit the width to the title: + 28, + H + 18 with an image; sizeToFit
    // stays inside the parent less 15, sizeToFitMax within m (the image's
    // share not counted).
    void sizeToFit();
    void sizeToFitMax(int maximum);

    // Actions of the popover's controls.
    void clickDone();
    void clickButtonMarkAll();
    void clickRow(int row);
    void searchChanged(const QString &text);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void makePopover();
    void reloadList();
    void setWidth(int width);

    PickListKind m_kind;
    PopUpDelegate *m_delegate = nullptr;
    QPointer<PopUpViewController> m_controller;
    QPointer<Popover> m_popover;
    PickList m_list;
    PickListModel *m_model = nullptr;
    QList<QVariant> m_selectedItems;
    bool m_selectedAll = false;
    bool m_isNotShowing = false;
    QSize m_sizePopover{350, 223};
};
