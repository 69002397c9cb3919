#pragma once

#include <QString>
#include <QStringList>

// What differs per platform or cannot run in a test: sound, connectivity, the plain message box,
// printing and the busy cursor. The program installs the Qt implementation at start-up; tests may
// install a recorder where the real part cannot run here.
class Platform {
public:
    virtual ~Platform();

    // Plays a WAV file asynchronously; a missing file plays nothing and reports nothing.
    virtual void playSound(const QString& fileName) = 0;
    // True when a TCP connection to the address (http URL or host[:port], port 80 by default)
    // can be made now. Waits without freezing the window.
    virtual bool isConnected(const QString& address) = 0;
    // The platform's plain message box: the text and an OK button.
    virtual void messageBox(const QString& text) = 0;
    // Prints the lines on the default printer, one below the other; throws PrintError.
    virtual void printLines(const QStringList& lines) = 0;
    // Shows or hides the busy cursor during a long wait.
    virtual void setBusy(bool busy) = 0;
};

Platform& platform();
// Installs an implementation (not owned) and returns the previous one.
Platform* setPlatform(Platform* p);
