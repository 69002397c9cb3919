#pragma once

#include <functional>

class QDialog;

// The dialogs that wait for the operator (the attention dialog, the settings dialog) pass through
// here once they are on screen. In the operator's place a test can put an answerer: it is called
// from inside the dialog's own wait, with the dialog shown, and answers it as the operator would
// (usually by closing it). It is called at that one point, never on a timer, so a test's dialogs
// close in the same order on every run.
namespace dialogwait {

using Answerer = std::function<void(QDialog&)>;

// Empty: the operator answers.
void setAnswerer(Answerer answerer);

// Called by a waiting dialog from its show handler; with an answerer set, it answers once the
// dialog's wait has begun.
void shown(QDialog& dialog);

} // namespace dialogwait
