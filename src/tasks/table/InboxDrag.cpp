/*
 * Carries rows through a drag: the chosen indexes are cleaned and sorted, packed into bytes, then
 * unpacked and checked at the drop. The remaining helpers turn a drop position into a target row
 * and into the rows the moved block will occupy. Nothing here keeps state.
 */
#include "tasks/table/InboxDrag.h"

#include <QDataStream>
#include <QIODevice>
#include <algorithm>

namespace
{
constexpr quint32 kMagic = 0x51524f57; // "QROW"
constexpr quint32 kMaxRows = 10'000'000;
} // namespace

QList<int> InboxDrag::draggableRows(const TaskTableRows &rows, const QList<int> &indexes)
{
    QList<int> out;
    for (int i : indexes)
        if (i >= 0 && i < int(rows.size()) && !rows[size_t(i)].isSeparator() && !out.contains(i))
            out.append(i);
    std::sort(out.begin(), out.end());
    return out;
}

QByteArray InboxDrag::encode(const QList<int> &rows)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << kMagic << quint32(rows.size());
    for (int r : rows)
        out << qint32(r);
    return data;
}

std::optional<QList<int>> InboxDrag::decode(const QByteArray &data)
{
    QDataStream in(data);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0, count = 0;
    in >> magic >> count;
    // The header takes 8 bytes and each row 4, so three rows need exactly 20. Checking this before
    // the reserve keeps a false count from allocating memory.
    if (in.status() != QDataStream::Ok || magic != kMagic || count > kMaxRows ||
        qint64(count) * 4 != data.size() - 8)
        return std::nullopt;
    QList<int> rows;
    rows.reserve(qsizetype(count));
    for (quint32 i = 0; i < count; ++i) {
        qint32 r = 0;
        in >> r;
        if (r < 0)
            return std::nullopt;
        rows.append(r);
    }
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    return rows;
}

int InboxDrag::targetRow(int row, int parentRow)
{
    if (parentRow >= 0)
        return parentRow;
    return row >= 0 ? row : -1;
}

bool InboxDrag::acceptsDrop(const TaskTableRows &rows, int targetRow)
{
    return targetRow >= 0 && targetRow < int(rows.size()) && rows[size_t(targetRow)].task();
}

int InboxDrag::rowsAboveRow(int row, const QList<int> &dragged)
{
    return int(std::count_if(dragged.begin(), dragged.end(), [row](int r) { return r < row; }));
}

QList<int> InboxDrag::movedBlock(int dropRow, const QList<int> &dragged)
{
    QList<int> block;
    // Dragged rows above the drop leave gaps that pull the block up: rows 1 and 3 dropped at 4
    // start at 4 - 2 = 2 and fill 2 and 3.
    const int start = std::max(0, dropRow) - rowsAboveRow(std::max(0, dropRow), dragged);
    for (int i = 0; i < dragged.size(); ++i)
        block.append(start + i);
    return block;
}
