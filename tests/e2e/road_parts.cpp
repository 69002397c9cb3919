/*
 * Runs the two programs of the end-to-end test, the order simulator and the program under test,
 * and gives the test direct access to the database. The simulator must be started first, because
 * install() writes its address, port and certificate path into the program's ini file. After
 * install() and start(), the test follows the program by asking for its state as JSON over a local
 * socket, and checks stored rows through a database connection of its own.
 */
#include "road_parts.h"

#include "common/errors.h"
#include "data/fb_connection.h"
#include "data/fb_statement.h"
#include "support/firebird_env.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

namespace e2e {

namespace {

// Does nothing for a null or finished process. The object itself stays, so calling this again from
// a destructor is harmless.
void stopProcess(QProcess* p)
{
    if (!p || p->state() == QProcess::NotRunning)
        return;
    p->terminate();
    if (!p->waitForFinished(5000)) {
        p->kill();
        p->waitForFinished(2000);
    }
}

// An unreadable file gives the same empty string as an empty one, so a polling caller can ask for
// a log that does not exist yet.
QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void configure(FbConnection& c, const QString& server, const QString& path, const QString& password)
{
    // Replaces the whole list, so it has to come before open().
    c.params() = QStringList{QStringLiteral("Server=") + server, QStringLiteral("DataBase=") + path,
                             QStringLiteral("User_Name=SYSDBA"), QStringLiteral("Password=") + password,
                             QStringLiteral("CharSet=ISO8859_1")};
}

} // namespace

// The array holds x, y, width and height: [10, 20, 300, 40] covers columns 10 to 309 and rows 20
// to 59. A missing field or an array of another length gives a null rectangle.
QRect rectOf(const QJsonObject& state, const QString& field)
{
    const QJsonArray a = state.value(field).toArray();
    return a.size() == 4 ? QRect(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt()) : QRect();
}

// ---- HubProcess

HubProcess::HubProcess(const QString& workDir) : m_dir(workDir)
{
}

HubProcess::~HubProcess()
{
    stop();
}

// Returns true once the simulator has told its address, with m_baseUrl and m_port set. After a
// failure m_error holds the reason, and a process already started is left for stop() or the
// destructor.
bool HubProcess::start(const QString& token)
{
    const QString certs = m_dir + QStringLiteral("/certs");
    // execute() blocks until the script ends, so the certificate and key passed to the simulator
    // below are ready by then.
    if (QProcess::execute(QStringLiteral(ZORU_SOURCE_DIR "/scripts/sim-cert"), {certs}) != 0) {
        m_error = QStringLiteral("scripts/sim-cert failed");
        return false;
    }
    m_process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZORU_SIM_TOKEN"), token);
    m_process->setProcessEnvironment(env);
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setStandardOutputFile(m_dir + QStringLiteral("/zoru-sim.log"));
    m_process->setStandardErrorFile(m_dir + QStringLiteral("/zoru-sim.err"));
    // Port 0 lets the system choose a free port, so the real number is known only from the
    // simulator's log.
    m_process->start(QStringLiteral(ZORU_BUILD_DIR "/sim/zoru-sim"),
                     {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--tls-cert"),
                      certs + QStringLiteral("/server.pem"), QStringLiteral("--tls-key"),
                      certs + QStringLiteral("/server-key.pem")});
    if (!m_process->waitForStarted(5000)) {
        m_error = QStringLiteral("zoru-sim did not start: ") + m_process->errorString();
        return false;
    }
    // Its first line tells the address it listens on.
    static const QRegularExpression listening(
        QStringLiteral("ouvindo em (https://127\\.0\\.0\\.1:(\\d+)/v2/orders/)"));
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000 && m_process->state() == QProcess::Running) {
        // The log is read from the start each time. A half-written line does not match, because
        // the pattern needs the path after the port; port 40123 gives the full URL as the first
        // capture and 40123 as the second.
        const QRegularExpressionMatch m = listening.match(readText(m_dir + QStringLiteral("/zoru-sim.log")));
        if (m.hasMatch()) {
            m_baseUrl = m.captured(1);
            m_port = m.captured(2).toInt();
            return true;
        }
        QThread::msleep(50);
    }
    m_error = QStringLiteral("zoru-sim did not tell its address: ") +
              readText(m_dir + QStringLiteral("/zoru-sim.err"));
    return false;
}

void HubProcess::stop()
{
    stopProcess(m_process.get());
}

QStringList HubProcess::log() const
{
    return readText(m_dir + QStringLiteral("/zoru-sim.log")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// ---- ProgramRun

ProgramRun::ProgramRun(const QString& workDir)
    : m_dir(workDir), m_folder(workDir + QStringLiteral("/velcarion")),
      m_socket(workDir + QStringLiteral("/automation"))
{
}

ProgramRun::~ProgramRun()
{
    stop();
}

bool ProgramRun::install(const HubProcess& hub, const QString& token, const QString& dbServer,
                         const QString& dbPath, const QString& dbPassword)
{
    QDir().mkpath(m_folder);
    for (const char* name : {"velcarion-zoru", "alert.wav", "zoru2.wav", "semzoru.wav", "cancelado.wav"}) {
        const QString from = QStringLiteral(ZORU_BUILD_DIR "/") + QLatin1String(name);
        // QFile::copy keeps the permissions, so the program stays executable. It refuses to
        // overwrite, so a second install into the same folder returns false.
        if (!QFile::copy(from, m_folder + QLatin1Char('/') + QLatin1String(name)))
            return false;
    }
    // Both files are flushed and closed when they go out of scope, so start the program only after
    // install() has returned.
    QFile ini(m_folder + QStringLiteral("/velcarion-zoru.ini"));
    QFile quentar(m_folder + QStringLiteral("/quentar.ini"));
    if (!ini.open(QIODevice::WriteOnly) || !quentar.open(QIODevice::WriteOnly))
        return false;
    // Each arg() call fills the lowest markers still left: the first takes %1 and %2, the port
    // takes %3, the last takes %4 and %5. Reordering the calls would put values under the wrong
    // keys.
    ini.write(
        QStringLiteral("[zoruconfig]\r\norderlist=20\r\ntimerapi=35\r\nhomolog=1\r\nkeyapi=%1\r\ndetails="
                       "1\r\nautoimprimir=1\r\n"
                       "url=%2\r\nconexao=http://127.0.0.1:%3\r\ncertificado=%4\r\n[banco]\r\nsenha=%5\r\n")
            .arg(token, hub.baseUrl())
            .arg(hub.port())
            .arg(hub.caFile(), dbPassword)
            .toUtf8());
    quentar.write(
        QStringLiteral("[Quentar]\r\nServidor=%1\r\nCaminho=%2\r\n").arg(dbServer, dbPath).toUtf8());
    return true;
}

// True means only that the process exists. Its socket may not answer yet, so use waitFor() before
// relying on its state.
bool ProgramRun::start(const QProcessEnvironment& desktop)
{
    m_process = std::make_unique<QProcess>();
    QProcessEnvironment env = desktop;
    env.insert(QStringLiteral("ZORU_AUTOMATION_SOCKET"), m_socket);
    m_process->setProcessEnvironment(env);
    m_process->setWorkingDirectory(m_folder);
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setStandardOutputFile(m_dir + QStringLiteral("/velcarion-zoru.log"));
    m_process->setStandardErrorFile(m_dir + QStringLiteral("/velcarion-zoru.log"));
    m_process->start(m_folder + QStringLiteral("/velcarion-zoru"), {});
    return m_process->waitForStarted(5000);
}

void ProgramRun::stop()
{
    stopProcess(m_process.get());
}

bool ProgramRun::running() const
{
    return m_process && m_process->state() == QProcess::Running;
}

QString ProgramRun::output() const
{
    return readText(m_dir + QStringLiteral("/velcarion-zoru.log"));
}

// Opens a new connection for each question. An empty object stands for every failure: no
// connection, no complete answer in time, or text that is not a JSON object.
QJsonObject ProgramRun::state()
{
    QLocalSocket s;
    s.connectToServer(m_socket);
    if (!s.waitForConnected(2000))
        return {};
    s.write("state\n");
    s.waitForBytesWritten(2000);
    QByteArray line;
    QElapsedTimer t;
    t.start();
    // The answer may come in pieces, so they are joined until the newline. A quiet half second is
    // no failure while the connection holds.
    while (!line.endsWith('\n') && t.elapsed() < 5000) {
        if (s.waitForReadyRead(500))
            line += s.readAll();
        else if (s.state() != QLocalSocket::ConnectedState)
            break;
    }
    return QJsonDocument::fromJson(line).object();
}

// last must not be null. It receives the newest answer on failure as well, so the caller can
// report what the program showed.
bool ProgramRun::waitFor(const std::function<bool(const QJsonObject&)>& condition, int timeoutMs,
                         QJsonObject* last)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        *last = state();
        // An empty state is a failed query, so the condition never sees it.
        if (!last->isEmpty() && condition(*last))
            return true;
        // Tested after the query, so the condition gets its chance even with a timeout of 0.
        if (t.elapsed() >= timeoutMs || !running())
            return false;
        QThread::msleep(200);
    }
}

// ---- Database

bool createFreshDatabase(const QString& server, const QString& path, const QString& password, QString* error)
{
    try {
        // The helper takes the path before the server, the reverse of this function's own order.
        fbtest::createFreshDatabase(path, server, password);
        return true;
    } catch (const ZoruError& e) {
        *error = e.text();
        return false;
    }
}

// Each row holds its values in the order of fields, and no match gives an empty list. The SQL must
// contain the ORDERID parameter. Database errors are not caught here and reach the caller.
QList<QStringList> queryRows(const QString& server, const QString& path, const QString& password,
                             const QString& sql, const QStringList& fields, const QString& orderId)
{
    QList<QStringList> rows;
    FbConnection c;
    configure(c, server, path, password);
    c.open();
    {
        // The inner block destroys the statement before its connection is closed.
        FbStatement st(c);
        st.prepare(sql);
        st.setText(QStringLiteral("ORDERID"), orderId);
        st.execute();
        for (st.first(); !st.eof(); st.next()) {
            QStringList row;
            for (const QString& f : fields)
                row << st.asString(f);
            rows << row;
        }
    }
    c.close();
    return rows;
}

} // namespace e2e
