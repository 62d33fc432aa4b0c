#pragma once

#include <QWidget>

// The base of the kit's views whose y grows downwards. Qt's widgets already
// are, so this is a plain widget; it stays as the common base that the
// editor rows, bars and tiles name.
class FlippedView : public QWidget
{
    Q_OBJECT
public:
    explicit FlippedView(QWidget *parent = nullptr) : QWidget(parent) {}
    static constexpr bool isFlipped() { return true; }
};
