#pragma once

#include <QHash>
#include <QString>
#include <functional>

class EntityContactGroup;
class QWidget;
class TabsViewController;

// The list screens the sidebar opens, by English row title ("Home",
// "Inbox", ..., "People", "Companies", "Notes"). The subsystems that build
// the screens register them at start-up; a title nobody registered opens
// nothing. The people list also gets the contact group it shows (none for
// all people).
class ListRegistry
{
public:
    using Factory = std::function<TabsViewController *(QWidget *parent, EntityContactGroup *group)>;

    static void registerList(const QString &title, Factory factory);
    static void unregisterList(const QString &title);
    static bool contains(const QString &title);
    static TabsViewController *make(const QString &title, QWidget *parent,
                                    EntityContactGroup *group = nullptr);
    static void clear();

private:
    static QHash<QString, Factory> &factories();
};
