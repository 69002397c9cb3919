#pragma once

#include <QString>

// Which counter this is, for the pharmacy's tables: its machine and the program's folder. A
// station name, or a settings file copied to another counter, can be the same on two counters;
// this cannot, since nothing a copied folder carries goes into it.
namespace pos {

// 40 hex digits from QSysInfo::machineUniqueId() (the host name where the system has none) and
// the program's path. The same for every run of the program from one folder of one machine.
QString thisCounterIdentity();

// The same from given parts.
QString counterIdentity(const QByteArray& machine, const QString& programPath);

} // namespace pos
