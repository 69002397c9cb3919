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

// fbClientProblem() as the last load found it, loading nothing: empty when the client is loaded or
// no load was tried yet. Work that runs by itself asks this, so a missing library costs it nothing
// per round; the operator's own database operations try the load again.
QString fbClientLastProblem();

// "BIBLIOTECA DO FIREBIRD (fbclient) NÃO ENCONTRADA ..." with the file that was looked for.
QString fbClientMissingText();

// The code of the DbError raised when the client cannot be loaded.
inline constexpr long kFbClientMissing = -2;

// Called once the client is loaded and after every attachment it makes, on the thread that made it:
// the library sets signal handlers of its own at its first attachment, and the program puts its
// own back over them there. Set before the first load.
void fbSetLoadedHook(void (*hook)());
// For FbConnection: an attachment has been made.
void fbAttached();
// True once the client is loaded.
bool fbClientLoaded();

// Cuts every attachment of this process off through the provider's shutdown (at exit, so that no
// call still waiting on a server that does not answer outlives the program's objects, and so the
// library's own exit code finds nothing open). Waits at most `timeoutMs`; nothing when the client
// was never loaded.
void fbShutdownConnections(int timeoutMs = 3000);
