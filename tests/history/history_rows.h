#pragma once

#include "history/history.h"

#include <QStringList>
#include <vector>

// The order numbers of the history's rows, in their order.
inline QStringList orderIds(const std::vector<pos::HistoryRow>& rows)
{
    QStringList out;
    for (const pos::HistoryRow& r : rows)
        out << r.orderId;
    return out;
}
