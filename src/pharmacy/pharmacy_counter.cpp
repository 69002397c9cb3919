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

RoundOutcome PharmacyCounter::run(const RefreshFacts& facts)
{
    RoundOutcome out;
    QStringList failures;
    // The moment of this refresh, taken before any wait.
    const QDateTime now = zclock::now();
    const QDate today = now.date();
    PrintedOrders local = m_localFile.isEmpty() ? PrintedOrders() : PrintedOrders(m_localFile);
    const bool localRead = local.load();
    if (!localRead && facts.autoPrint)
        failures << unreadableFile(local.path());
    const QStringList candidates =
        localRead && facts.autoPrint
            ? local.toPrint(fitting(facts.pending, out.messages)).mid(0, RoundRequest::kSlots)
            : QStringList();
    QList<QPair<QString, QDateTime>> unshared;
    // A file of an older version may hold an id the tables cannot: it stays in the file alone.
    if (localRead)
        for (const auto& u : local.unshared(RoundRequest::kSlots))
            if (fitsTables(u.first))
                unshared << u;

    QStringList toPrint = candidates;
    QString token;
    PharmacyLedger* shared = ledger();
    if (shared) {
        try {
            const RoundAnswer a = shared->round(
                {facts.station, facts.intervalSecs, candidates, unshared, counterId(), QString()});
            out.databaseAnswered = true;
            out.activeStations = a.activeStations;
            toPrint = a.claimed;
            token = a.token;
            out.sameNameCounters = a.sameName;
            QString why;
            QStringList sharedNow;
            for (const auto& u : unshared)
                sharedNow << u.first;
            local.markShared(sharedNow, today, why);
            // Printed elsewhere: kept here too, so a database gone later does not print them again.
            QHash<QString, Printout> learned;
            for (auto it = a.others.cbegin(); it != a.others.cend(); ++it)
                if (it->printed)
                    learned.insert(it.key(), Printout{it->moment, it->station, false});
            local.add(learned, today, why);
        } catch (const ZoruError&) {
            lost();
            shared = nullptr;
        }
    }

    std::vector<OrderRead> reads;
    if (!toPrint.isEmpty()) {
        try {
            reads = m_ports.readOrders(toPrint);
        } catch (const std::exception&) {
            // The hub is busy or gone: these orders are read again at the next refresh.
        }
    }
    bool stopped = false;
    for (const OrderRead& read : reads) {
        if (stopped)
            break;
        // Not read this time: tried again at the next refresh, without a word (the list itself
        // tells when the hub is down).
        if (read.failed() || read.status != 200 || read.json.isEmpty())
            continue;
        QStringList lines;
        try {
            lines = orderPrintoutLines(read.json, facts.clockCaption);
        } catch (const ZoruError& e) {
            failures << printFailureMessage(read.orderId, e.text());
            continue;
        }
        const Printout mine{now, facts.station, true};
        QString why;
        if (!shared) {
            // Without the pharmacy's claim, the file is the record made before the paper: a crash
            // while printing never prints it twice.
            if (!local.add(read.orderId, mine, why)) {
                failures << unwritableFile(local.path(), why);
                break;
            }
        }
        if (shared) {
            // Still this counter's, right before the paper: a claim that outlived its lease while
            // the orders were read may be another counter's now, and that counter prints it.
            bool mine = false;
            try {
                mine = shared->confirm(read.orderId, token);
            } catch (const ZoruError&) {
                lost();
                shared = nullptr;
                break; // unconfirmed, never printed: its lease runs out and it is printed once
            }
            if (!mine)
                continue;
        }
        bool finished = true;
        try {
            finished = m_ports.print(lines);
        } catch (const ZoruError& e) {
            if (!shared && !local.remove(read.orderId, today, why)) {
                // Recorded as printed, though it was not: only the operator can print it now.
                failures << QStringLiteral("A IMPRESSÃO AUTOMÁTICA DO PEDIDO Nº %1 FALHOU:\r%2\rIMPRIMA-O "
                                           "PELO BOTÃO \"Imprimir Pedido\"!!!")
                                .arg(read.orderId, e.text());
            } else {
                failures << printFailureMessage(read.orderId, e.text());
            }
            // The printer that refused one refuses the rest: they wait for the next refresh.
            stopped = true;
            continue;
        }
        out.printed << read.orderId;
        if (!finished) {
            // Left to finish on its own and kept as printed; the rest waits for the next refresh
            // rather than for the same silent printer.
            failures << printerSilentMessage(read.orderId);
            stopped = true;
        }
        if (shared) {
            // The claim was the record before the paper; now the printout itself, here and there.
            if (!local.add(read.orderId, mine, why)) {
                failures << unwritableFile(local.path(), why);
                stopped = true;
            }
            try {
                shared->round({facts.station,
                               facts.intervalSecs,
                               {},
                               {{read.orderId, QDateTime()}},
                               counterId(),
                               QString()});
                local.markShared({read.orderId}, today, why);
            } catch (const ZoruError&) {
                // Shared at the next round that reaches the database.
                lost();
                shared = nullptr;
            }
        }
    }
    // Claims won but not printed go back at once, so another counter need not wait for them.
    if (shared) {
        for (const QString& id : toPrint) {
            if (out.printed.contains(id))
                continue;
            try {
                shared->release(id, token);
            } catch (const ZoruError&) {
                lost();
                break; // taken over after the bound
            }
        }
    }

    if (!candidates.isEmpty() || !toPrint.isEmpty() || !failures.isEmpty())
        diaglog::write(QStringLiteral("impressao"),
                       QStringLiteral("automática: a imprimir %1; reivindicados %2 (%3); impressos %4%5")
                           .arg(candidates.join(QLatin1Char(',')), toPrint.join(QLatin1Char(',')),
                                shared ? QStringLiteral("na farmácia") : QStringLiteral("sem o banco"),
                                out.printed.join(QLatin1Char(',')),
                                failures.isEmpty() ? QString() : QStringLiteral("; ") + failures.first()));
    if (!out.printed.isEmpty() && failures.isEmpty())
        m_failing = false;
    if (!failures.isEmpty() && !m_failing) {
        m_failing = true;
        out.messages << failures.first();
    }
    return out;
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
