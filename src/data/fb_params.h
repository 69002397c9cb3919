#pragma once

#include <QString>
#include <QStringList>

// SQL with our own named parameters (:NAME) turned into the positional "?" that Firebird takes.
// Names are letters, digits, "_" and "$", starting with a letter or "_", and compared without
// regard to case (kept upper-case); a name may appear more than once. Text inside quotes and
// comments is left alone.
struct FbPositionalSql {
    QString sql;
    QStringList positions; // the parameter name of each "?", in order
};

FbPositionalSql fbPositionalSql(const QString& sql);
