/*
 * Builds the TLS configuration from a system store read once on a worker thread and an extra
 * certificate re-read when its key changes. Only the read counter is atomic; the other statics
 * have no lock, so calls must come from one thread.
 */
#include "hub/hub_tls.h"

#include "common/errors.h"
#include "common/wait.h"
#include "hub/hub_state.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <atomic>
#include <future>
#include <optional>

namespace hubtls {

namespace {

// Shared, because get() is called again at each rebuild and a plain future would allow it once.
std::shared_future<QList<QSslCertificate>> g_system;
std::atomic<int> g_systemReads{0};

// What identifies the extra certificate as configured: a change of any part reads it again.
struct ExtraKey {
    QString path;
    QDateTime modified;
    // Catches a file replaced by one of equal size whose modification time was preserved.
    QDateTime changed;
    qint64 size = -1;
    bool operator==(const ExtraKey&) const = default;
};

struct Built {
    ExtraKey key;
    QList<QSslCertificate> extra;
    QSslConfiguration conf;
};

std::optional<Built> g_built;
QList<QSslCertificate> g_lastExtra;

ExtraKey keyOf(const QString& path)
{
    ExtraKey key;
    key.path = path;
    if (path.isEmpty())
        return key;
    const QFileInfo info(path);
    if (info.exists()) {
        key.modified = info.lastModified();
        key.changed = info.metadataChangeTime();
        key.size = info.size();
    }
    return key;
}

QList<QSslCertificate> systemStore()
{
    preload();
    if (g_system.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        runWithoutFreezing([] { g_system.wait(); });
    return g_system.get();
}

QList<QSslCertificate> readExtra(const QString& path)
{
    QList<QSslCertificate> extra;
    if (path.isEmpty())
        return extra;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        extra = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    // An unopened file and one without any PEM certificate both end here with an empty list.
    if (extra.isEmpty())
        throw HubNotSentError(QStringLiteral("CERTIFICADO EXTRA DA ZORU NÃO PÔDE SER LIDO:\r%1\r"
                                             "VERIFIQUE NAS CONFIGURAÇÕES!!!")
                                  .arg(path));
    return extra;
}

} // namespace

void preload()
{
    if (g_system.valid())
        return;
    g_system = std::async(std::launch::async, [] {
                   ++g_systemReads;
                   return QSslConfiguration::systemCaCertificates();
               }).share();
}

QSslConfiguration configuration(bool* trustChanged)
{
    if (trustChanged)
        *trustChanged = false;
    // Taken before the file is read: if the file changes in between, the next key differs and it
    // is read again.
    const ExtraKey key = keyOf(CertificadoExtra);
    if (g_built && g_built->key == key)
        return g_built->conf;
    // Not cached on failure: an unreadable file is refused at every request until it is mended.
    const QList<QSslCertificate> extra = readExtra(key.path);
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setCaCertificates(systemStore() + extra);
    conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // Compares certificates, not keys, so a merely touched file rebuilds the configuration but
    // reports no change. A call without the pointer still updates g_lastExtra, and that change is
    // not reported later.
    if (trustChanged)
        *trustChanged = extra != g_lastExtra;
    g_lastExtra = extra;
    g_built = Built{key, extra, conf};
    return conf;
}

int systemStoreReads()
{
    return g_systemReads.load();
}

} // namespace hubtls
