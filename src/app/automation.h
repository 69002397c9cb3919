#pragma once

// Test-only automation, compiled in only with ZORU_AUTOMATION: when the environment names a local
// socket (ZORU_AUTOMATION_SOCKET), the program answers "state" with a JSON description of what the
// operator sees (texts, visibility and screen places of the windows and controls), so an
// end-to-end test can check each step's effect while it drives the real window with real input.
// Where no real input reaches the program (a counter on the offscreen platform), "ok" presses Ok
// on the alerts in dialogs of their own. With ZORU_AUTOMATION_PAUSE naming a step ("note-commit":
// a cancellation's note written, right before its commit), the thread that reaches it waits
// there once, the state saying so ("pausedAt"), until "release".
void startAutomation();
