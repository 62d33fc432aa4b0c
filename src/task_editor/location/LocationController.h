#pragma once

#include <QWidget>

class Label;
class QPushButton;

// The location popover's content: a root view (y from the top) holding the
// page title, Cancel and Done, and the content view in which the picker
// builds its list page or map page. The title and the buttons lie in front
// of the content view.
class LocationController : public QWidget
{
    Q_OBJECT
public:
    explicit LocationController(QWidget *parent = nullptr);

    QWidget *popoverView() { return this; }
    QWidget *contentView() const { return m_contentView; }
    Label *titlePopover() const { return m_title; }
    QPushButton *buttonCancel() const { return m_cancel; }
    QPushButton *buttonDone() const { return m_done; }

    // The popover's button look with the text as its title.
    static void setButtonTitleFor(QPushButton *button, const QString &text);

private:
    QWidget *m_contentView;
    Label *m_title;
    QPushButton *m_cancel;
    QPushButton *m_done;
};
