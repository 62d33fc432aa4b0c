#pragma once

#include <QColor>
#include <optional>

// The colour of a category or contact category as its record stores it: four
// fractions 0..1, any of which may be unset.
struct RecordColor {
    std::optional<float> r;
    std::optional<float> g;
    std::optional<float> b;
    std::optional<float> a;

    // The parts a category record stores (its Attr::colorR to colorA, read
    // as decimals, an unset one none); none without a record.
    template <class Record> static std::optional<RecordColor> of(const Record *record)
    {
        if (!record)
            return std::nullopt;
        const auto part = [record](int attr) -> std::optional<float> {
            if (record->isNull(attr))
                return std::nullopt;
            return float(record->decimal(attr));
        };
        using A = typename Record::Attr;
        return RecordColor{part(A::colorR), part(A::colorG), part(A::colorB), part(A::colorA)};
    }
};

// The palette every screen draws with. Screens name a colour by its accessor,
// never by a raw value. Each call builds a new colour.
class QMColor {
public:
    // Device RGB from 0..255 components and a 0..1 alpha.
    static QColor rgb255(int r, int g, int b, qreal alpha = 1.0);

    static QColor selectedRow();
    static QColor colorNone();
    static QColor colorNoneContact();
    static QColor colorNoneCalendar();
    static QColor divider();
    static QColor controlUpper();
    static QColor controlUpperSelect();
    static QColor controlBorderColor();
    static QColor scrollBorderColor();
    static QColor controlButtonText();
    static QColor controlButtonSelectText();
    static QColor standartTextColor();
    static QColor standartDarkTextColor();
    static QColor standartTextGrayColor();
    static QColor headerRowCalendarsColor();

    // A category's colour; no record gives colorNone. Unset fields count 0.
    static QColor colorWithCategory(const std::optional<RecordColor> &category);
    static QColor colorWithContactCategory(const std::optional<RecordColor> &contactCategory);
    // The same for a category or contact category record.
    template <class Category> static QColor colorWithCategory(const Category *category)
    {
        return colorWithCategory(RecordColor::of(category));
    }
    template <class Category> static QColor colorWithContactCategory(const Category *contactCategory)
    {
        return colorWithContactCategory(RecordColor::of(contactCategory));
    }
    // A system calendar's colour (as the calendar bridge reports it), made
    // opaque; no calendar gives colorNoneCalendar.
    static QColor colorWithCalendar(const std::optional<QColor> &calendarColor);
};
