/*
 * Runs two threads as two workstations, each with its own database connection and journal file,
 * and checks that no item row ends up under the other's order. The orders are built first on the
 * main thread, a barrier then holds both threads after each order row, and once they have joined a
 * third connection reads the rows back. The hub is replaced by a callback that answers 204.
 */
#include "data/fb_connection.h"
#include "data/fb_statement.h"
#include "data/memtable.h"
#include "pos/handoff.h"
#include "pos/journal.h"
#include "pos_fixture.h"
#include "support/firebird_env.h"

#include <QTemporaryDir>
#include <barrier>
#include <gtest/gtest.h>
#include <thread>

// Two workstations handing off different orders at the same moment: every item row carries the
// CODIGO of its own order row. Both write their order rows before either writes an item, the
// interleaving where the generator's current value belongs to the other workstation.
TEST(HandoffConcurrent, EachOrderGetsItsOwnCodigo)
{
    ZORU_REQUIRE_FIREBIRD();
    constexpr int kPorEstacao = 15;
    QTemporaryDir dir;
    // Ids are this prefix, the station digit and a three-digit number, so station 1's order 7 ends
    // in 1007. They all have the same length, so none is the beginning of another, and the prefix
    // alone selects this run's rows at the end.
    const QString prefixo = postest::uniqueOrderId().left(6);

    // Values are made up front: the in-memory tables belong to one thread.
    std::vector<pos::PosOrder> pedidos[2];
    for (int e = 0; e < 2; ++e)
        for (int n = 0; n < kPorEstacao; ++n) {
            postest::Order o = postest::pedidoPadrao(
                QStringLiteral("%1%2%3").arg(prefixo).arg(e).arg(n, 3, 10, QLatin1Char('0')));
            // With quantity 1 each of the 4 items gives one row, which the count below relies on.
            for (auto& i : o.itens)
                i.qtd = QStringLiteral("1");
            MemTable detalhes, itens;
            postest::fillDetails(detalhes, o);
            postest::fillItems(itens, o);
            pedidos[e].push_back(pos::buildPosOrder(detalhes, itens, o.orderId, QStringLiteral("Criado"),
                                                    QDateTime::currentDateTime()));
        }

    // An exception leaving a std::thread ends the process, so each thread stores its own in its
    // own slot and the main thread rethrows it after the joins.
    std::exception_ptr falha[2];
    std::barrier ambos(2);
    auto estacao = [&](int e) {
        try {
            FbConnection c;
            fbtest::configure(c, fbtest::database());
            c.open();
            pos::PosWriter g(c);

            pos::Journal journal(dir.filePath(QStringLiteral("diario-%1").arg(e)));
            for (const pos::PosOrder& p : pedidos[e]) {
                pos::JournalEntry entry = pos::Journal::newEntry(QStringLiteral("1"), p);
                const auto r = pos::handOffToPos(g, journal, entry, [](const pos::JournalEntry&) {
                    std::this_thread::yield();
                    pos::CommitResult c;
                    c.status = 204;
                    return c;
                });
                if (r.outcome != pos::HandOffOutcome::Sent)
                    throw std::runtime_error("hand-off not sent");
            }
        } catch (...) {
            falha[e] = std::current_exception();
        }
    };
    // Set before the threads start and cleared after they join, since both call it and it refers
    // to the local barrier. Each crossing needs both threads, so the two batches must be of equal
    // size.
    pos::afterOrderRowForTests = [&ambos] { ambos.arrive_and_wait(); };
    std::thread a(estacao, 0), b(estacao, 1);
    a.join();
    b.join();
    pos::afterOrderRowForTests = nullptr;
    for (auto& f : falha)
        if (f)
            std::rethrow_exception(f);

    FbConnection c;
    fbtest::configure(c, fbtest::database());
    c.open();
    FbStatement s(c);
    s.prepare(QStringLiteral("SELECT P.ORDER_ID, I.COD_API FROM PEDIDOSWEB P JOIN PEDIDOSWEBITENS I "
                             "ON I.PEDIDOWEB = P.CODIGO WHERE P.ORDER_ID STARTING WITH :P"));
    s.setText(QStringLiteral("P"), prefixo);
    s.execute();
    EXPECT_EQ(s.rowCount(), 2 * kPorEstacao * 4);
    // The count of 2 * 15 * 4 = 120 would hold even with items swapped between orders; only
    // COD_API, which begins with the item's own order id, shows a wrong link.
    for (s.first(); !s.eof(); s.next())
        EXPECT_TRUE(s.asString(QStringLiteral("COD_API")).startsWith(s.asString(QStringLiteral("ORDER_ID"))))
            << qPrintable(s.asString(QStringLiteral("COD_API")));
}
