#pragma once

#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QMenu;

// Asks the user for a picture at a photo well. It ends once, with an answer
// (1, OK, with one picture; 0 otherwise) through `done`, or not at all when
// the well moves on (another picture, editing ended) or goes while the
// picture chosen is being read. The default is a menu at the well: the
// pictures taken in this run, "Choose…" (a file dialog) and "Paste"; tests
// set a fake with setShared.
class PictureTaker
{
public:
    static constexpr int kAnswerOK = 1;
    static constexpr int kAnswerCancel = 0;
    using Done = std::function<void(int answer, const QImage &picture)>;

    virtual ~PictureTaker() = default;
    virtual void begin(QWidget *well, Done done) = 0;

    // The taker the wells use: the one set, else the menu.
    static PictureTaker &shared();
    // Not owned; nullptr restores the menu.
    static void setShared(PictureTaker *taker);
};

// The default taker: a menu of this run's recent pictures, "Choose…" and
// "Paste", shown under the well.
class MenuPictureTaker : public PictureTaker
{
public:
    void begin(QWidget *well, Done done) override;

    // The pictures taken with OK in this run, newest first (at most kRecent).
    static const std::vector<QImage> &recent();
    static void addRecent(const QImage &picture);
    static constexpr size_t kRecent = 6;
    // The filters of "Choose…": first one of every format the picture
    // reader takes (a camera's ".JPG" too), then each format, then all files.
    static QStringList fileFilters();

private:
    QPointer<QMenu> m_menu;
};
