#pragma once

// SIGINT and SIGTERM (a session's logout, a service manager, a test harness) end the program as
// "Sair" does. The database client installs handlers of its own when it is loaded, which would only
// shut its connections down and leave the program running: ours are put back over them then.
namespace quitsignal {

// On the window's thread, once the main window exists: the signals close it from the event loop.
void install();
// Puts the handlers back (any thread); nothing before install().
void reinstall();
// Stops listening (before the main window goes).
void uninstall();

} // namespace quitsignal
