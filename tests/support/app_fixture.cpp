#include "support/app_fixture.h"

#include "app/application.h"
#include "app/unt_PRINCIPAL.h"
#include "common/background.h"
#include "common/busy.h"
#include "common/errors.h"
#include "support/condition_wait.h"
#include "support/main_window.h"
#include "widgets/dialog_wait.h"
#include "widgets/unt_ATENCAO.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QTimer>

void RecordingPlatform::printLines(const QStringList& lines)
{
    if (failPrint)
        throw PrintError(QStringLiteral("NENHUMA IMPRESSORA PADRÃO\r FOI ENCONTRADA NESTE\r COMPUTADOR!!!"));
    std::unique_lock lock(m_printMutex);
    if (m_holdPrints) {
        ++m_printsHeld;
        m_printChanged.wait(lock, [this] { return !m_holdPrints; });
        --m_printsHeld;
        m_printChanged.notify_all();
    }
    prints << lines;
}

void settleAfterOperations()
{
    QDeadlineTimer deadline(60000);
    for (;;) {
        bool settled = false;
        {
            // At the end of the line of what is deferred.
            BusyGuard marker;
            BusyGuard::whenIdle([&settled] { settled = true; });
        }
        while (!settled && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!settled)
            break;
        // The work started by itself on its lanes, and what it tells once it is back.
        // So are the order reads that fill in the list's details columns.
        auto busy = [] {
            return BackgroundLane::pendingEverywhere() > 0 ||
                   (frmPRINCIPAL && mainWindow().listDetailsReading());
        };
        const bool idle = !busy();
        while (busy() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents();
        if (idle && !busy())
            return;
        if (deadline.hasExpired())
            break;
    }
    ADD_FAILURE() << "what the operations left to run did not end within 60 s";
}

void RecordingPlatform::holdPrints()
{
    std::lock_guard lock(m_printMutex);
    m_holdPrints = true;
}

void RecordingPlatform::releasePrints()
{
    std::unique_lock lock(m_printMutex);
    m_holdPrints = false;
    m_printChanged.notify_all();
    m_printChanged.wait(lock, [this] { return m_printsHeld == 0; });
}

ModalCloser::ModalCloser()
{
    dialogwait::setAnswerer([this](QDialog& dialog) {
        // The attention dialog, and the alerts shown in dialogs of their own in front of it.
        if (auto* attention = qobject_cast<TfrmATENCAO*>(&dialog))
            attentionMessages << attention->message();
        ++modalsClosed;
        dialog.close();
    });
}

ModalCloser::~ModalCloser()
{
    dialogwait::setAnswerer({});
}

void AppFixture::SetUp()
{
    exe = std::make_unique<TempExe>();
    previous = setPlatform(&rec);
    closer = std::make_unique<ModalCloser>();
}

void AppFixture::create()
{
    createWindows();
    created = true;
    // Tests call the polling tick themselves: one firing on its own in the middle of a test would
    // refresh the list from whatever hub the settings name.
    mainWindow().Timer()->setInterval(24 * 3600 * 1000);
}

void AppFixture::showMainWindow()
{
    create();
    mainWindow().Timer()->stop();
    showAndWaitForShowHandler();
}

void AppFixture::showAndWaitForShowHandler()
{
    const int tests = rec.connectivityTests;
    frmPRINCIPAL->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frmPRINCIPAL));
    ASSERT_TRUE(waitUntil([&] { return rec.connectivityTests > tests; }));
}

void AppFixture::TearDown()
{
    if (created)
        destroyWindows();
    closer.reset();
    setPlatform(previous);
    exe.reset();
}
