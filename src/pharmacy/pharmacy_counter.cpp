#include "pharmacy/pharmacy_counter.h"

#include "common/clock.h"
#include "common/diag_log.h"
#include "common/errors.h"
#include "data/fb_connection.h"
#include "hub/ZoruUNT.h"
#include "pharmacy/counter_identity.h"
#include "pos/print_job.h"
#include "pos/printout.h"

#include <QDir>
#include <QSet>
#include <QTime>

namespace pos {

namespace {

QString unreadableFile(const QString& path)
{
    return QStringLiteral("NÃO FOI POSSÍVEL LER O ARQUIVO DE PEDIDOS IMPRESSOS:\r%1\rA IMPRESSÃO "
                          "AUTOMÁTICA FICA PARADA ATÉ QUE ELE POSSA SER LIDO!!!")
        .arg(QDir::toNativeSeparators(path));
}

QString unwritableFile(const QString& path, const QString& why)
{
    return QStringLiteral("NÃO FOI POSSÍVEL GRAVAR O ARQUIVO DE PEDIDOS IMPRESSOS:\r%1\r%2\rA "
                          "IMPRESSÃO AUTOMÁTICA FICA PARADA!!!")
        .arg(QDir::toNativeSeparators(path), why);
}

QString tooLongMessage(const QString& orderId)
{
    return QStringLiteral("O PEDIDO Nº %1…\rTEM UM NÚMERO LONGO DEMAIS PARA O BANCO DE DADOS E NÃO SERÁ "
                          "IMPRESSO AUTOMATICAMENTE.\rIMPRIMA-O PELO BOTÃO \"Imprimir Pedido\"!!!")
        .arg(orderId.left(20));
}

} // namespace

bool fitsTables(const QString& orderId)
{
    return orderId.size() <= kOrderIdChars;
}

QString secondCopyLine(const PrintedIn& before)
{
    // A printout recorded by an older version may lack the station, or carry only its day (a
    // moment at midnight sharp): the line says what is known and nothing made up.
    QString line = QStringLiteral("2ª VIA - impresso antes");
    if (!before.station.trimmed().isEmpty())
        line += QStringLiteral(" em ") + before.station.trimmed();
    if (before.moment.isValid()) {
        if (before.moment.time() == QTime(0, 0))
            line += QStringLiteral(" no dia ") + before.moment.toString(QStringLiteral("dd/MM/yyyy"));
        else
            line += QStringLiteral(" às ") + before.moment.toString(QStringLiteral("HH:mm"));
    }
    return line;
}

PharmacyCounter::PharmacyCounter(CounterPorts ports, QString localFile)
    : m_ports(std::move(ports)), m_localFile(std::move(localFile))
{
}

PharmacyCounter::~PharmacyCounter()
{
    m_ledger.reset();
    if (m_connection)
        m_connection->close();
}

FbConnection* PharmacyCounter::connection()
{
    if (!m_connection)
        m_connection = std::make_unique<FbConnection>();
    if (!m_connection->connected()) {
        m_ledger.reset();
        m_tablesReady = false;
        if (!m_ports.openDatabase || !m_ports.openDatabase(*m_connection))
            return nullptr;
    }
    return m_connection.get();
}

PharmacyLedger* PharmacyCounter::ledger()
{
    if (!connection())
        return nullptr;
    if (!m_ledger)
        m_ledger = std::make_unique<PharmacyLedger>(*m_connection);
    if (!m_tablesReady) {
        try {
            m_tablesReady = m_ledger->prepareTables();
        } catch (const ZoruError&) {
            lost();
            return nullptr;
        }
        // Without the tables this counter prints as if alone; the operator has been told why.
        if (!m_tablesReady)
            return nullptr;
    }
    return m_ledger.get();
}

void PharmacyCounter::lost()
{
    // Opened afresh next time: a statement that failed may have left the attachment unusable.
    m_ledger.reset();
    m_tablesReady = false;
    if (m_connection)
        m_connection->close();
}

QString PharmacyCounter::printFailureMessage(const QString& orderId, const QString& why) const
{
    return QStringLiteral("A IMPRESSÃO AUTOMÁTICA DO PEDIDO Nº %1 FALHOU:\r%2\rELE SERÁ IMPRESSO NA PRÓXIMA "
                          "ATUALIZAÇÃO!!!")
        .arg(orderId, why);
}

// One refresh's round, handed from step to step.
struct PharmacyCounter::Round {
    Round(QDateTime at, PrintedOrders file) : now(std::move(at)), today(now.date()), local(std::move(file)) {}

    RoundOutcome out;
    QStringList failures;
    QDateTime now; // the moment of this refresh, taken before any wait
    QDate today;
    PrintedOrders local;
    bool localRead = false;
    QStringList candidates; // what this counter would print by itself
    QList<QPair<QString, QDateTime>> unshared;
    QStringList toPrint; // what it prints now: the claims it won, or without the tables its candidates
    QString token;
    PharmacyLedger* shared = nullptr; // none once the database is lost
};

RoundOutcome PharmacyCounter::run(const RefreshFacts& facts)
{
    Round r = startRound(facts);
    r.toPrint = r.candidates;
    r.shared = ledger();
    if (r.shared)
        shareRound(r, facts);
    printWon(r, facts);
    releaseUnprinted(r);
    endRound(r);
    return std::move(r.out);
}

PharmacyCounter::Round PharmacyCounter::startRound(const RefreshFacts& facts)
{
    // The moment of this refresh, taken before any wait.
    const QDateTime now = zclock::now();
    Round r(now, m_localFile.isEmpty() ? PrintedOrders() : PrintedOrders(m_localFile));
    r.localRead = r.local.load();
    if (!r.localRead && facts.autoPrint)
        r.failures << unreadableFile(r.local.path());
    if (r.localRead && facts.autoPrint)
        r.candidates = r.local.toPrint(fitting(facts.pending, r.out.messages)).mid(0, RoundRequest::kSlots);
    // A file of an older version may hold an id the tables cannot: it stays in the file alone.
    if (r.localRead)
        for (const auto& u : r.local.unshared(RoundRequest::kSlots))
            if (fitsTables(u.first))
                r.unshared << u;
    return r;
}

void PharmacyCounter::shareRound(Round& r, const RefreshFacts& facts)
{
    try {
        const RoundAnswer a = r.shared->round(
            {facts.station, facts.intervalSecs, r.candidates, r.unshared, counterId(), QString()});
        r.out.databaseAnswered = true;
        r.out.activeStations = a.activeStations;
        r.toPrint = a.claimed;
        r.token = a.token;
        r.out.sameNameCounters = a.sameName;
        QString why;
        QStringList sharedNow;
        for (const auto& u : r.unshared)
            sharedNow << u.first;
        r.local.markShared(sharedNow, r.today, why);
        // Printed elsewhere: kept here too, so a database gone later does not print them again.
        QHash<QString, Printout> learned;
        for (auto it = a.others.cbegin(); it != a.others.cend(); ++it)
            if (it->printed)
                learned.insert(it.key(), Printout{it->moment, it->station, false});
        r.local.add(learned, r.today, why);
    } catch (const ZoruError&) {
        lost();
        r.shared = nullptr;
    }
}

void PharmacyCounter::printWon(Round& r, const RefreshFacts& facts)
{
    if (r.toPrint.isEmpty())
        return;
    std::vector<OrderRead> reads;
    try {
        reads = m_ports.readOrders(r.toPrint);
    } catch (const std::exception&) {
        // The hub is busy or gone: these orders are read again at the next refresh.
    }
    for (const OrderRead& read : reads)
        if (!printOne(r, facts, read))
            break;
}

bool PharmacyCounter::printOne(Round& r, const RefreshFacts& facts, const OrderRead& read)
{
    // Not read this time: tried again at the next refresh, without a word (the list itself
    // tells when the hub is down).
    if (read.failed() || read.status != 200 || read.json.isEmpty())
        return true;
    QStringList lines;
    try {
        lines = orderPrintoutLines(read.json, facts.clockCaption);
    } catch (const ZoruError& e) {
        r.failures << printFailureMessage(read.orderId, e.text());
        return true;
    }
    const Printout mine{r.now, facts.station, true};
    switch (beforePaper(r, read.orderId, mine)) {
    case BeforePaper::Print:
        break;
    case BeforePaper::Skip:
        return true;
    case BeforePaper::Stop:
        return false;
    }
    bool finished = true;
    try {
        finished = m_ports.print(lines);
    } catch (const ZoruError& e) {
        QString why;
        if (!r.shared && !r.local.remove(read.orderId, r.today, why)) {
            // Recorded as printed, though it was not: only the operator can print it now.
            r.failures << QStringLiteral("A IMPRESSÃO AUTOMÁTICA DO PEDIDO Nº %1 FALHOU:\r%2\rIMPRIMA-O "
                                         "PELO BOTÃO \"Imprimir Pedido\"!!!")
                              .arg(read.orderId, e.text());
        } else {
            r.failures << printFailureMessage(read.orderId, e.text());
        }
        // The printer that refused one refuses the rest: they wait for the next refresh.
        return false;
    }
    r.out.printed << read.orderId;
    bool goOn = true;
    if (!finished) {
        // Left to finish on its own and kept as printed; the rest waits for the next refresh
        // rather than for the same silent printer.
        r.failures << printerSilentMessage(read.orderId);
        goOn = false;
    }
    if (r.shared && !recordPrinted(r, facts, read.orderId, mine))
        goOn = false;
    return goOn;
}

PharmacyCounter::BeforePaper PharmacyCounter::beforePaper(Round& r, const QString& orderId,
                                                          const Printout& mine)
{
    if (!r.shared) {
        // Without the pharmacy's claim, the file is the record made before the paper: a crash
        // while printing never prints it twice.
        QString why;
        if (!r.local.add(orderId, mine, why)) {
            r.failures << unwritableFile(r.local.path(), why);
            return BeforePaper::Stop;
        }
        return BeforePaper::Print;
    }
    // Still this counter's, right before the paper: a claim that outlived its lease while
    // the orders were read may be another counter's now, and that counter prints it.
    try {
        return r.shared->confirm(orderId, r.token) ? BeforePaper::Print : BeforePaper::Skip;
    } catch (const ZoruError&) {
        lost();
        r.shared = nullptr;
        return BeforePaper::Stop; // unconfirmed, never printed: its lease runs out and it is printed once
    }
}

bool PharmacyCounter::recordPrinted(Round& r, const RefreshFacts& facts, const QString& orderId,
                                    const Printout& mine)
{
    // The claim was the record before the paper; now the printout itself, here and there.
    bool goOn = true;
    QString why;
    if (!r.local.add(orderId, mine, why)) {
        r.failures << unwritableFile(r.local.path(), why);
        goOn = false;
    }
    try {
        r.shared->round(
            {facts.station, facts.intervalSecs, {}, {{orderId, QDateTime()}}, counterId(), QString()});
        r.local.markShared({orderId}, r.today, why);
    } catch (const ZoruError&) {
        // Shared at the next round that reaches the database.
        lost();
        r.shared = nullptr;
    }
    return goOn;
}

void PharmacyCounter::releaseUnprinted(Round& r)
{
    // Claims won but not printed go back at once, so another counter need not wait for them.
    if (!r.shared)
        return;
    for (const QString& id : r.toPrint) {
        if (r.out.printed.contains(id))
            continue;
        try {
            r.shared->release(id, r.token);
        } catch (const ZoruError&) {
            lost();
            break; // taken over after the bound
        }
    }
}

void PharmacyCounter::endRound(Round& r)
{
    if (!r.candidates.isEmpty() || !r.toPrint.isEmpty() || !r.failures.isEmpty())
        diaglog::write(
            QStringLiteral("impressao"),
            QStringLiteral("automática: a imprimir %1; reivindicados %2 (%3); impressos %4%5")
                .arg(r.candidates.join(QLatin1Char(',')), r.toPrint.join(QLatin1Char(',')),
                     r.shared ? QStringLiteral("na farmácia") : QStringLiteral("sem o banco"),
                     r.out.printed.join(QLatin1Char(',')),
                     r.failures.isEmpty() ? QString() : QStringLiteral("; ") + r.failures.first()));
    if (!r.out.printed.isEmpty() && r.failures.isEmpty())
        m_failing = false;
    if (!r.failures.isEmpty() && !m_failing) {
        m_failing = true;
        r.out.messages << r.failures.first();
    }
}

QString PharmacyCounter::counterId() const
{
    return m_ports.counterId.isEmpty() ? thisCounterIdentity() : m_ports.counterId;
}

QStringList PharmacyCounter::fitting(const QStringList& orderIds, QStringList& messages)
{
    QStringList out;
    for (const QString& id : orderIds) {
        if (fitsTables(id)) {
            out << id;
        } else if (!m_toldTooLong.contains(id)) {
            m_toldTooLong.insert(id);
            messages << tooLongMessage(id);
        }
    }
    return out;
}

bool PharmacyCounter::printedInPharmacy(const QString& orderId, PrintedIn& out)
{
    if (PharmacyLedger* shared = ledger()) {
        try {
            if (shared->printedIn(orderId, out))
                return true;
        } catch (const ZoruError&) {
            lost();
        }
    }
    PrintedOrders local = m_localFile.isEmpty() ? PrintedOrders() : PrintedOrders(m_localFile);
    Printout p;
    if (!local.load() || !local.find(orderId, p))
        return false;
    out = {p.station, p.moment, true};
    return true;
}

QString PharmacyCounter::orderOpened(const QString& station, const QString& orderId)
{
    if (!fitsTables(orderId))
        return {};
    if (PharmacyLedger* shared = ledger()) {
        try {
            // Ages on the server's clock, as the rows were stamped.
            QDateTime serverNow;
            const OrderWatch w = shared->opened(station, orderId, &serverNow);
            return watchLine(w, serverNow);
        } catch (const ZoruError&) {
            lost();
        }
    }
    return {};
}

QList<StationSeen> PharmacyCounter::stations(int days)
{
    if (PharmacyLedger* shared = ledger()) {
        try {
            return shared->stationsSeen(days);
        } catch (const ZoruError&) {
            lost();
        }
    }
    return {};
}

} // namespace pos
