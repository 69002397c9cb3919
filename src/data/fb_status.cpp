#include "data/fb_status.h"

#include "common/errors.h"
#include "common/wait.h"

#include <QCoreApplication>
#include <QThread>

using namespace Firebird;

IMaster* fbMaster()
{
    return fb_get_master_interface();
}

IUtil* fbUtil()
{
    return fbMaster()->getUtilInterface();
}

FbStatus::FbStatus() : m_status(fbMaster()->getStatus()), m_wrapper(m_status)
{
}

FbStatus::~FbStatus()
{
    m_status->dispose();
}

bool FbStatus::failed() const
{
    return (m_wrapper.getState() & IStatus::STATE_ERRORS) != 0;
}

QString FbStatus::message() const
{
    char buffer[2048] = {};
    fbUtil()->formatStatus(buffer, sizeof(buffer) - 1, &m_wrapper);
    // The server speaks the attachment's character set, ISO8859_1.
    return QString::fromLatin1(buffer, static_cast<int>(qstrnlen(buffer, sizeof(buffer)))).trimmed();
}

void FbStatus::check()
{
    if (!failed())
        return;
    const QString text = message();
    m_wrapper.init();
    throw DbError(text);
}

void fbRun(const std::function<void()>& work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        runWithoutFreezing(work);
    else
        work();
}
