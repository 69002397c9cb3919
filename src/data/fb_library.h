#pragma once

#include <QString>

namespace Firebird {
class IMaster;
} // namespace Firebird

// The Firebird client is loaded the first time the database is needed, not linked: a workstation
// without it still starts, lists orders, alerts and prints; only the database work fails, with a
// message that names the missing library.
//
// The file loaded is libfbclient.so.2 (Linux) or fbclient.dll (Windows: the one beside the
// executable first, then the system's search path); ZORU_FBCLIENT names another file.

// The client's master interface; throws DbError (kFbClientMissing) with fbClientMissingText()
// when the library or its entry point cannot be had. A failed load is tried again at the next call.
Firebird::IMaster* fbLoadMaster();

// Empty when the client is loaded (loading it now if it was not), else the operator's message.
QString fbClientProblem();

// "BIBLIOTECA DO FIREBIRD (fbclient) NÃO ENCONTRADA ..." with the file that was looked for.
QString fbClientMissingText();

// The code of the DbError raised when the client cannot be loaded.
inline constexpr long kFbClientMissing = -2;
