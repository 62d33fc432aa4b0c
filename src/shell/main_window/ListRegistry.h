#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

class EntityContactGroup;
class QWidget;
class ScreenHost;
class TabsViewController;

// The list screens the sidebar opens, by English row title ("Home",
// "Inbox", ..., "People", "Companies", "Notes"). The subsystems that build
// the screens register them at start-up; a title nobody registered opens
// nothing. The people list also gets the contact group it shows (none for
// all people). Every screen gets the host it is shown in (the main window).
class ListRegistry
{
public:
    using Factory =
        std::function<TabsViewController *(QWidget *parent, EntityContactGroup *group, ScreenHost *host)>;
    // A screen that takes its host from ListRegistry::make afterwards.
    using PlainFactory = std::function<TabsViewController *(QWidget *parent, EntityContactGroup *group)>;

    static void registerList(const QString &title, Factory factory);
    static void registerList(const QString &title, PlainFactory factory);
    static void unregisterList(const QString &title);
    static bool contains(const QString &title);
    // The titles registered, in no order.
    static QStringList titles();
    // A new screen for the title, given its host; none for a title nobody
    // registered.
    static TabsViewController *make(const QString &title, QWidget *parent, EntityContactGroup *group = nullptr,
                                    ScreenHost *host = nullptr);
    static void clear();

private:
    static QHash<QString, Factory> &factories();
};
