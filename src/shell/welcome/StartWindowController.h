#pragma once

#include "platform/UpwardSlot.h"

#include "uikit/chrome/FramelessWindow.h"

#include <QPointer>
#include <QVariantMap>
#include <functional>

class ObjectStore;
class QLabel;
class StartWindowItem;
class LeftSplitView;
class RightContentView;

// The welcome window: where the user starts with the user's own store (Get
// Started), opens the prefilled sample store (Sample) or the online user
// guide (User Guide), and so where the active store is switched. Made once by
// the application delegate and kept; closing only hides it.
//
// Its class-level operations are the first-run values every launch makes
// sure of: the date of the first run, the persisted list filters and
// groupings, and the built-in records (label types, task categories, contact
// categories). Each call adds only what is missing, so it is safe on every
// launch.
class StartWindowController : public FramelessWindow
{
public:
    explicit StartWindowController(QWidget *parent = nullptr);

    bool isResizable() const override { return false; }

    // --- the three tiles
    // Closes the window, makes the user's store active, checks its first-run
    // values and shows the main window (which reloads when the sample store
    // was active).
    void openStarted();
    // Closes the window, makes the sample store active, writes the filter
    // defaults, replaces the sample store by a fresh copy, copies the photos,
    // moves the dates next to today and shows the main window, which always
    // reloads: its lists and panels held the store just replaced.
    void openBrowseSample();
    // Opens the online user guide; the window stays.
    void openHelp();
    // The Help menu's user-guide command, set by the menus; unset: nothing.
    static inline UpwardSlot<void()> openUserGuide{"StartWindowController::openUserGuide"};

    // The screenshot image for the app's first preferred localisation (or
    // a language tag): "zh-Hant", "zh-Hans" or any other.
    static QString screenshotName(const QString &firstLanguage);

    StartWindowItem *itemGetStarted() const { return m_itemGetStarted; }
    StartWindowItem *itemSample() const { return m_itemSample; }
    StartWindowItem *itemUserGuide() const { return m_itemUserGuide; }
    QLabel *leftTitle() const { return m_leftTitle; }
    QLabel *leftVersion() const { return m_leftVersion; }
    QLabel *rightTitle() const { return m_rightTitle; }
    QLabel *rightDetail() const { return m_rightDetail; }
    QLabel *imageViewScreen() const { return m_imageViewScreen; }

    // --- first-run values
    // The whole procedure on the active store: "FirstRun", the seed records,
    // one save, then the filter and grouping defaults and a flush.
    static void startValueUserDefaults();

    // The seed lists, inserted into `store` (the active store when null)
    // without saving and without touching the user defaults, so the sample
    // store generator can call them on a store of its own.
    static void saveCustomType(ObjectStore *store = nullptr);
    static void saveCustomCategory(ObjectStore *store = nullptr);
    static void saveCustomCategoryContacts(ObjectStore *store = nullptr);
    static void seedRecords(ObjectStore *store);

    // Writes the four filter and grouping defaults where missing and flushes
    // the user defaults (the sample-store switch does only this).
    static void writeFilterDefaults();

    // The default values themselves.
    static QVariantMap defaultTaskFilters();
    static QVariantMap defaultProjectsFilters();
    static QVariantMap defaultContactsFilters();
    static QVariantMap defaultTaskGrouped();

protected:
    // Leaves room at the top for the window's own menu bar, which the app
    // attaches after the window is built.
    void showEvent(QShowEvent *event) override;

private:
    StartWindowItem *makeItem(QWidget *parent, const QString &objectName, const QString &icon,
                              const QString &title, const QString &detail, std::function<void()> action,
                              QLabel **titleLabel, QLabel **detailLabel);

    LeftSplitView *m_leftView = nullptr;
    RightContentView *m_rightView = nullptr;
    QLabel *m_iconImageView = nullptr;
    QLabel *m_leftTitle = nullptr;
    QLabel *m_leftVersion = nullptr;
    StartWindowItem *m_itemGetStarted = nullptr;
    StartWindowItem *m_itemSample = nullptr;
    StartWindowItem *m_itemUserGuide = nullptr;
    QLabel *m_itemGetStartedTitle = nullptr;
    QLabel *m_itemGetStartedDetail = nullptr;
    QLabel *m_itemSampleTitle = nullptr;
    QLabel *m_itemSampleDetail = nullptr;
    QLabel *m_itemUserGuideTitle = nullptr;
    QLabel *m_itemUserGuideDetail = nullptr;
    QLabel *m_rightTitle = nullptr;
    QLabel *m_rightDetail = nullptr;
    QLabel *m_imageViewScreen = nullptr;
};
