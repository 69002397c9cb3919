#pragma once

#include <QComboBox>
#include <QStringList>

// The entries of a drop-down list, in their order.
inline QStringList comboEntries(const QComboBox* cb)
{
    QStringList out;
    for (int i = 0; i < cb->count(); ++i)
        out << cb->itemText(i);
    return out;
}
