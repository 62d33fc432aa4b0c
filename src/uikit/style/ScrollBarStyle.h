#pragma once

#include <QProxyStyle>

// The kit's scroll bars for every scrolling pane: a thin bar with a rounded
// grey thumb and no arrow buttons or groove, darker while pressed. Every
// other control is drawn by the style it wraps.
class ScrollBarStyle : public QProxyStyle
{
    Q_OBJECT
public:
    explicit ScrollBarStyle(QStyle *base = nullptr);

    // Wraps the application's style once; run at start.
    static void install();

    static constexpr int Thickness = 10;

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                         const QWidget *widget = nullptr) const override;
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                     const QPoint &pos, const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
};
