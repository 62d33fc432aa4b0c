/*
 * Computes row heights and visibility from the project copy and the measured texts, without
 * touching a widget. In edit mode each row keeps its place even when empty, so that it can be
 * filled in; in preview, rows without a value shrink to 0.
 */
#include "projects/ProjectDetailLayout.h"

#include "model/QMDate.h"
#include "model/QMProject.h"
#include "platform/Localization.h"
#include "uikit/rows/EditorRowHeights.h"

#include <cmath>

double ProjectDetailLayout::titleHeight(const QString &text, const QFont &font, double fieldWidth)
{
    // Rounding up keeps the last line from being cut: a text 61.3 high gives 62 + 20 = 82, while
    // one of 24 gives 44 and is raised to 50.
    return std::max(std::ceil(EditorRowHeights::wrappedHeight(text, font, fieldWidth)) + 20, 50.0);
}

double ProjectDetailLayout::detailHeight(bool editing, bool hasDetails, const QString &text,
                                         const QFont &font, double fieldWidth)
{
    if (!editing && !hasDetails)
        return 0;
    return std::max(std::ceil(EditorRowHeights::wrappedHeight(text, font, fieldWidth)) + 23, 40.0);
}

ProjectDetailLayout::Fill ProjectDetailLayout::fill(const QMProject &project, const State &state)
{
    Fill f;
    const bool preview = !state.editing;
    const bool hasStart = project.startDate().isValid();
    const bool hasDue = project.dueDate().isValid();
    const bool hasDetails = !project.details().isEmpty();
    f.title = titleHeight(state.titleText, state.titleFont, state.titleWidth);
    // A priority that was never set counts as None, so both hide the row in preview.
    f.priority = preview && project.priority().value_or(TaskPriority::None) == TaskPriority::None ? 0 : 40;
    f.startDate = preview && !hasStart ? 0 : 40;
    f.dueDate = preview && !hasDue ? 0 : 40;
    f.startShown = !(preview && !hasStart);
    f.dueShown = !(preview && !hasDue);
    // This gap goes only when both dates are missing; one date is enough to keep it.
    f.separator1 = preview && !hasStart && !hasDue ? 0 : 20;
    f.separator2 = preview && !hasDetails ? 0 : 20;
    f.detailsShown = !(preview && !hasDetails);
    f.details =
        detailHeight(state.editing, hasDetails, state.detailsText, state.detailsFont, state.detailsWidth);
    if (project.creationDate().isValid())
        f.createDate = QMDate::mediumDateText(project.creationDate()) + QStringLiteral(" ") +
                       QMDate::shortTimeText(project.creationDate());
    return f;
}
