#include "shell/main_window/ListRegistry.h"

QHash<QString, ListRegistry::Factory> &ListRegistry::factories()
{
    static QHash<QString, Factory> map;
    return map;
}

void ListRegistry::registerList(const QString &title, Factory factory)
{
    factories().insert(title, std::move(factory));
}

void ListRegistry::unregisterList(const QString &title)
{
    factories().remove(title);
}

bool ListRegistry::contains(const QString &title)
{
    return factories().contains(title);
}

TabsViewController *ListRegistry::make(const QString &title, QWidget *parent, EntityContactGroup *group)
{
    auto it = factories().constFind(title);
    return it != factories().constEnd() && *it ? (*it)(parent, group) : nullptr;
}

void ListRegistry::clear()
{
    factories().clear();
}
