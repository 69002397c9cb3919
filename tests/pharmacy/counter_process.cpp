/*
 * Runs the program as a separate process in a folder of its own and controls it from a test. The
 * constructor writes the program copy and its settings, start launches it, and ask sends one
 * command over a local socket and returns the JSON reply; the state, alert and pause calls all go
 * through ask. They get answers only if the setup has automation on, since only then is the
 * program given the socket's path. The free functions at the end build order and feed texts and
 * let time pass.
 */
#include "counter_process.h"

#include "support/condition_wait.h"
#include "support/firebird_env.h"
#include "support/test_hub.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>

CounterProcess::CounterProcess(const QString& folder, const Setup& setup) : m_folder(folder), m_setup(setup)
{
    QDir().mkpath(folder);
    // QFile::copy does not overwrite: in a folder used before, the earlier program copy stays,
    // while both ini files are written anew.
    QFile::copy(QStringLiteral(ZORU_PROGRAM), folder + QStringLiteral("/velcarion-zoru"));
    QFile ini(folder + QStringLiteral("/velcarion-zoru.ini"));
    // The arg calls fill the markers in number order: %1 to %3 together, then the port as %4 and
    // the password as %5. A new key must keep that order.
    if (ini.open(QIODevice::WriteOnly))
        ini.write(QStringLiteral("[zoruconfig]\r\norderlist=20\r\ntimerapi=35\r\nhomolog=1\r\nkeyapi=%1\r\n"
                                 "details=0\r\nautoimprimir=1\r\nestacao=%2\r\nurl=%3\r\n"
                                 "conexao=http://127.0.0.1:%4\r\n[banco]\r\nsenha=%5\r\n")
                      .arg(QString::fromLatin1(zorusim::kTokenPadrao), setup.name, setup.hubUrl)
                      .arg(setup.hubPort)
                      .arg(fbtest::password())
                      .toUtf8());
    QFile quentar(folder + QStringLiteral("/quentar.ini"));
    if (quentar.open(QIODevice::WriteOnly))
        quentar.write(QStringLiteral("[Quentar]\r\nServidor=127.0.0.1/%1\r\nCaminho=%2\r\n")
                          .arg(setup.dbPort)
                          .arg(setup.dbPath)
                          .toUtf8());
}

// True means only that the process was launched within five seconds, not that it already listens
// on its socket. With a clock shift, the process launched is faketime, which runs the program.
bool CounterProcess::start()
{
    m_process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (m_setup.pollSecs > 0)
        env.insert(QStringLiteral("ZORU_TEST_POLL_SECS"), QString::number(m_setup.pollSecs));
    if (m_setup.automation)
        env.insert(QStringLiteral("ZORU_AUTOMATION_SOCKET"), m_folder + QStringLiteral("/automation"));
    if (!m_setup.pauseAt.isEmpty())
        env.insert(QStringLiteral("ZORU_AUTOMATION_PAUSE"), m_setup.pauseAt);
    m_process->setProcessEnvironment(env);
    m_process->setWorkingDirectory(m_folder);
    m_process->setStandardInputFile(QProcess::nullDevice());
    // Appending keeps the log of earlier runs when the program is killed and started again in the
    // same folder.
    m_process->setStandardOutputFile(m_folder + QStringLiteral("/saida.log"), QIODevice::Append);
    m_process->setStandardErrorFile(m_folder + QStringLiteral("/saida.log"), QIODevice::Append);
    const QString program = m_folder + QStringLiteral("/velcarion-zoru");
    if (m_setup.clockShift.isEmpty())
        m_process->start(program, {});
    else
        m_process->start(QStringLiteral("faketime"), {QStringLiteral("-f"), m_setup.clockShift, program});
    return m_process->waitForStarted(5000);
}

void CounterProcess::kill()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        // Waits for the process to be gone, so that a following start does not meet the old one in
        // the same folder.
        m_process->waitForFinished(5000);
    }
}

bool CounterProcess::running() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

QString CounterProcess::output() const
{
    QFile f(m_folder + QStringLiteral("/saida.log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll().right(4000)) : QString();
}

QJsonObject CounterProcess::state() const
{
    return ask("state");
}

// Opens a new connection for each command. No connection, a timeout and a reply that is not valid
// JSON all give an empty object, so callers cannot tell them apart.
QJsonObject CounterProcess::ask(const QByteArray& command) const
{
    QLocalSocket s;
    s.connectToServer(m_folder + QStringLiteral("/automation"));
    if (!s.waitForConnected(2000))
        return {};
    s.write(command + '\n');
    s.waitForBytesWritten(2000);
    QByteArray line;
    QElapsedTimer t;
    t.start();
    // The reply may come in pieces and ends with a newline. Short waits of 500 ms let the loop
    // notice the five-second limit or a closed connection.
    while (!line.endsWith('\n') && t.elapsed() < 5000) {
        if (s.waitForReadyRead(500))
            line += s.readAll();
        else if (s.state() != QLocalSocket::ConnectedState)
            break;
    }
    return QJsonDocument::fromJson(line).object();
}

// An empty list means either no alerts or no answer.
QStringList CounterProcess::alerts() const
{
    QStringList out;
    for (const QJsonValue& v : state().value(QStringLiteral("alerts")).toArray())
        out << v.toString();
    return out;
}

QString CounterProcess::pausedAt() const
{
    return state().value(QStringLiteral("pausedAt")).toString();
}

void CounterProcess::release() const
{
    ask("release");
}

void CounterProcess::pressOkOnAlerts() const
{
    ask("ok");
}

QString counterOrderBody(const QString& customer)
{
    QFile f(QStringLiteral(ZORU_TEST_DATA "/order-full.json"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QJsonObject order =
        QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("order")).toObject();
    QJsonObject who = order.value(QStringLiteral("customer")).toObject();
    who[QStringLiteral("name")] = customer;
    // The customer object is a copy, so it has to be put back for the new name to reach the order.
    order[QStringLiteral("customer")] = who;
    return QString::fromUtf8(QJsonDocument(order).toJson(QJsonDocument::Compact));
}

// The ids are numbered from 1 in list order: 7001 and 7002 become entries 1 and 2. An empty list
// gives [].
QString counterFeedOf(const QStringList& ids)
{
    QStringList entries;
    for (int i = 0; i < ids.size(); ++i)
        entries << QStringLiteral(
                       R"({"id":%1,"order_id":"%2","date":"2024-03-05T14:30:00.000Z","status":"CREATED"})")
                       .arg(i + 1)
                       .arg(ids[i]);
    return QLatin1Char('[') + entries.join(QLatin1Char(',')) + QLatin1Char(']');
}

void letCountersRun(int ms)
{
    // The condition never holds, so the wait lasts the full time.
    waitUntil([] { return false; }, ms);
}
