/*
 * Builds a stage's drop-down list from the status table, with the entries that are no single
 * status ahead of the others.
 */
#include "orders/stage_entries.h"

#include "orders/status_vocabulary.h"

#include <map>

namespace stages {

QStringList names()
{
    return {QStringLiteral("Iniciados"), QStringLiteral("Em processo"), QStringLiteral("Finalizados")};
}

QStringList entries(int stage, bool withTodos)
{
    if (stage < 0 || stage >= names().size())
        return {};
    // The started rows stand in the table as positions 1, 2, 0, 3, 4; the map sorts them. Of two
    // rows sharing a position, emplace would keep only the first.
    std::map<int, QString> byPosition;
    for (const StatusRow& s : statusTable())
        if (int(s.stage) == stage)
            byPosition.emplace(s.stagePosition, QString::fromUtf8(s.text));
    QStringList list;
    if (stage == int(Stage::Started)) {
        list << QString::fromUtf8(kPendingEntry);
        if (withTodos)
            list << QString::fromUtf8(kAllEntry);
    }
    for (const auto& [position, text] : byPosition)
        list << text;
    return list;
}

} // namespace stages
