#pragma once

#include <QColor>
#include <QImage>
#include <QString>

// The sample store's photos, drawn here so that every picture is our own:
// a portrait (head and shoulders on a soft background) for a contact and a
// simple mark on a rounded tile for a company.
namespace SamplePhotos
{
struct Look {
    QColor skin;
    QColor hair;
    QColor shirt;
    bool longHair = false;
};

QImage portrait(const Look &look, int size = 256);
QImage logo(const QString &shape, const QColor &color, const QString &initial, int size = 256);
} // namespace SamplePhotos
