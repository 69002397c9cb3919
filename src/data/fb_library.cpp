/*
 * Loads the Firebird client library at run time and hands out its master interface, the root of
 * the client API. The first request picks a name, opens the library, finds its entry point and
 * publishes the result in an atomic pointer that later calls read without locking. A failed load
 * is not final: the reason is kept for the message and the next request tries again. Shutdown and
 * the state queries look only at what is already there and never start a load.
 */
#include "data/fb_library.h"

#include "common/errors.h"
#include "common/paths.h"

#include <firebird/Interface.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <mutex>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

using MasterEntry = Firebird::IMaster* (*)();

QString libraryName()
{
    const QString chosen = qEnvironmentVariable("ZORU_FBCLIENT");
    if (!chosen.isEmpty())
        return chosen;
#ifdef Q_OS_WIN
    return QStringLiteral("fbclient.dll");
#else
    return QStringLiteral("libfbclient.so.2");
#endif
}

#ifdef Q_OS_WIN
void* openLibrary(const QString& name, QString& why)
{
    HMODULE h = nullptr;
    // A bare name is looked for beside the executable before the search path, so the copy shipped
    // with the program wins over whatever another installation left on the path.
    if (!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))) {
        // With a path in the name this step is skipped, so a library chosen by full path is never
        // replaced by the copy beside the program.
        const QString beside = QDir::toNativeSeparators(executableFolder() + name);
        if (QFileInfo::exists(beside))
            h = ::LoadLibraryW(reinterpret_cast<const wchar_t*>(beside.utf16()));
    }
    if (!h)
        h = ::LoadLibraryW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(name).utf16()));
    if (!h)
        why = QStringLiteral("código %1").arg(::GetLastError());
    return reinterpret_cast<void*>(h);
}

MasterEntry findEntry(void* library)
{
    return reinterpret_cast<MasterEntry>(
        reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), "fb_get_master_interface")));
}

void closeLibrary(void* library)
{
    ::FreeLibrary(static_cast<HMODULE>(library));
}
#else
void* openLibrary(const QString& name, QString& why)
{
    // RTLD_NOW makes an unresolved symbol fail here, where the reason can be reported, instead of
    // at a later call.
    void* h = ::dlopen(QFile::encodeName(name).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!h)
        why = QString::fromLocal8Bit(::dlerror());
    return h;
}

MasterEntry findEntry(void* library)
{
    return reinterpret_cast<MasterEntry>(::dlsym(library, "fb_get_master_interface"));
}

void closeLibrary(void* library)
{
    ::dlclose(library);
}
#endif

std::mutex g_mutex; // guards the load and g_why
std::atomic<Firebird::IMaster*> g_master{nullptr};
QString g_why;
std::atomic<bool> g_failed{false}; // the last load failed
std::atomic<void (*)()> g_loadedHook{nullptr};

// Every status vector asks for the master interface, from any thread: once loaded, no lock.
Firebird::IMaster* load()
{
    if (Firebird::IMaster* m = g_master.load(std::memory_order_acquire))
        return m;
    std::lock_guard<std::mutex> lock(g_mutex);
    // Another thread may have finished the load while this one waited for the lock.
    if (Firebird::IMaster* m = g_master.load(std::memory_order_acquire))
        return m;
    QString why;
    void* library = openLibrary(libraryName(), why);
    if (!library) {
        g_why = why;
        g_failed = true;
        return nullptr;
    }
    // The library stays loaded for the life of the process: interfaces taken from it live as long.
    const MasterEntry entry = findEntry(library);
    if (!entry) {
        closeLibrary(library);
        g_why = QStringLiteral("fb_get_master_interface ausente");
        g_failed = true;
        return nullptr;
    }
    Firebird::IMaster* master = entry();
    if (!master)
        g_why = QStringLiteral("fb_get_master_interface sem resultado");
    g_failed = !master;
    g_master.store(master, std::memory_order_release);
    // The hook runs after the pointer is stored, so it can ask for the master interface without
    // locking. g_mutex is still held, so a hook that calls fbClientMissingText would deadlock.
    if (master)
        if (void (*hook)() = g_loadedHook.load())
            hook();
    return master;
}

} // namespace

QString fbClientMissingText()
{
    QString why;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        why = g_why;
    }
    const QString name = libraryName();
    // The three-argument arg() fills all places in one pass, so a percent sign in the reason is
    // left alone. With ZORU_FBCLIENT=/opt/fb/libfbclient.so.2, %1 shows the whole path and %3 only
    // libfbclient.so.2.
    return QStringLiteral("BIBLIOTECA DO FIREBIRD (fbclient) NÃO ENCONTRADA: %1 (%2).\r"
                          "INSTALE O CLIENTE DO FIREBIRD OU COPIE %3 PARA A PASTA DO PROGRAMA!!!")
        .arg(name, why, QFileInfo(name).fileName());
}

Firebird::IMaster* fbLoadMaster()
{
    if (Firebird::IMaster* m = load())
        return m;
    throw DbError(fbClientMissingText(), {kFbClientMissing});
}

QString fbClientProblem()
{
    return load() ? QString() : fbClientMissingText();
}

QString fbClientLastProblem()
{
    // Empty also before the first load, since no attempt has failed yet.
    return g_failed ? fbClientMissingText() : QString();
}

void fbSetLoadedHook(void (*hook)())
{
    g_loadedHook.store(hook);
}

// Runs the same hook as a successful load, so a hook must bear being called repeatedly.
void fbAttached()
{
    if (void (*hook)() = g_loadedHook.load())
        hook();
}

bool fbClientLoaded()
{
    return g_master.load(std::memory_order_acquire) != nullptr;
}

void fbShutdownConnections(int timeoutMs)
{
    // Without a loaded library there can be no connection to shut down.
    Firebird::IMaster* master = g_master.load(std::memory_order_acquire);
    if (!master)
        return;
    Firebird::IStatus* status = master->getStatus();
    Firebird::CheckStatusWrapper st(status);
    Firebird::IProvider* provider = master->getDispatcher();
    provider->shutdown(&st, unsigned(timeoutMs), fb_shutrsn_app_stopped);
    provider->release();
    status->dispose();
}
