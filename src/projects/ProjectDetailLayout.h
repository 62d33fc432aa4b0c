#pragma once

#include <QFont>
#include <QString>

class QMProject;

// What the project panel shows outside its pop-ups, as a pure function of
// the project copy, the mode and the measured sizes: the row heights and
// which preview or edit views show.
class ProjectDetailLayout
{
public:
    struct State {
        bool editing = false;
        QString titleText; // the field's text, or its placeholder when empty
        QFont titleFont;
        double titleWidth = 0; // the title field's width
        QString detailsText;   // likewise
        QFont detailsFont;
        double detailsWidth = 0;
    };

    struct Fill {
        double title = 50;
        double priority = 40;
        double startDate = 40;
        double dueDate = 40;
        double separator1 = 20;
        double separator2 = 20;
        double details = 40;
        bool detailsShown = true;
        bool startShown = true;
        bool dueShown = true;
        QString createDate; // "Created on" text; empty without a creation date
    };

    static Fill fill(const QMProject &project, const State &state);

    // max(h + 20, 50), h the text's height wrapped as the field wraps it at
    // its width.
    static double titleHeight(const QString &text, const QFont &font, double fieldWidth);
    // 0 for no details in preview, else max(h + 23, 40), h measured the same
    // way: the row holds every line the field shows.
    static double detailHeight(bool editing, bool hasDetails, const QString &text, const QFont &font,
                               double fieldWidth);
};
