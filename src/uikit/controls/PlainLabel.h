#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// A label of plain text (an "&" or a tag in a record's title shows as
// typed) with its object name, font and text colour.
namespace PlainLabel
{
QLabel *make(QWidget *parent, const QString &objectName, const QFont &font, const QColor &color);
} // namespace PlainLabel
