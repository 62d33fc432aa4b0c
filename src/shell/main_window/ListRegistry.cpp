/*
 * Maps a row title to a factory and builds a new screen from it on request. The functions work on
 * one table shared by the whole program, and a later registration under the same title replaces
 * the earlier one.
 */
#include "shell/main_window/ListRegistry.h"

#include "shell/main_window/TabsViewController.h"

QHash<QString, ListRegistry::Factory> &ListRegistry::factories()
{
    static QHash<QString, Factory> map;
    return map;
}

void ListRegistry::registerList(const QString &title, Factory factory)
{
    factories().insert(title, std::move(factory));
}

void ListRegistry::registerList(const QString &title, PlainFactory factory)
{
    // An empty function is stored as an empty entry. Wrapped in the lambda below it would pass the
    // check in make and throw when called.
    if (!factory) {
        factories().insert(title, nullptr);
        return;
    }
    registerList(title, [factory = std::move(factory)](QWidget *parent, EntityContactGroup *group,
                                                        ScreenHost *) { return factory(parent, group); });
}

QStringList ListRegistry::titles()
{
    return factories().keys();
}

void ListRegistry::unregisterList(const QString &title)
{
    factories().remove(title);
}

bool ListRegistry::contains(const QString &title)
{
    return factories().contains(title);
}

TabsViewController *ListRegistry::make(const QString &title, QWidget *parent, EntityContactGroup *group,
                                      ScreenHost *host)
{
    auto it = factories().constFind(title);
    if (it == factories().constEnd() || !*it)
        return nullptr;
    TabsViewController *screen = (*it)(parent, group, host);
    if (screen && host)
        screen->setHost(host);
    return screen;
}

void ListRegistry::clear()
{
    factories().clear();
}
