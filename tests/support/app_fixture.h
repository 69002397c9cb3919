#pragma once

#include "common/platform.h"
#include "support/temp_exe.h"

#include <QStringList>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

// Records what the program asks of the platform where a real part cannot be checked from a test
// (message boxes would block; sounds are recorded, not heard). Connectivity answers as told.
class RecordingPlatform : public Platform {
public:
    QStringList sounds;
    QStringList messageBoxes;
    QList<QStringList> prints;
    bool connected = true;
    QString lastConnectivityAddress;
    int connectivityTests = 0;
    bool failPrint = false;
    ~RecordingPlatform() override { releasePrints(); }
    // A printer that does not come back: printouts asked for from now on wait, on whatever thread
    // prints them, until releasePrints(), which returns once every one of them has ended.
    void holdPrints();
    void releasePrints();

    void playSound(const QString& fileName) override { sounds << fileName; }
    bool isConnected(const QString& address) override
    {
        lastConnectivityAddress = address;
        ++connectivityTests;
        return connected;
    }
    void messageBox(const QString& text) override { messageBoxes << text; }
    void printLines(const QStringList& lines) override;
    void setBusy(bool) override {}

private:
    std::mutex m_printMutex;
    std::condition_variable m_printChanged;
    bool m_holdPrints = false;
    int m_printsHeld = 0;
};

// Answers every dialog that waits for the operator by closing it once its wait has begun,
// recording the attention dialog's messages, so a handler that shows one runs to its end inside a
// test. While it lives it stands in for the operator; without it a test drives the dialogs itself.
class ModalCloser {
public:
    ModalCloser();
    ~ModalCloser();
    ModalCloser(const ModalCloser&) = delete;
    ModalCloser& operator=(const ModalCloser&) = delete;
    QStringList attentionMessages;
    int modalsClosed = 0;
};

// Runs what the operations that have ended left to run after them (their messages among it,
// answered by the ModalCloser), until none of it is left.
void settleAfterOperations();

// The whole set of windows, created in the start-up order in a temporary executable folder, with
// the recording platform installed. The settings file may be written before calling create().
class AppFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void create();
    // Creates the windows and shows the main window with polling stopped, once the show handler
    // has derived the hub state (a test hub started afterwards then takes over).
    void showMainWindow();
    // Shows the main window and waits until its show handler has run (its connectivity test).
    void showAndWaitForShowHandler();

    std::unique_ptr<TempExe> exe;
    RecordingPlatform rec;
    std::unique_ptr<ModalCloser> closer;
    Platform* previous = nullptr;
    bool created = false;
};
