#pragma once

#include "pos_fixture.h"
#include "support/app_fixture.h"
#include "support/test_hub.h"

#include <QVariantMap>
#include <memory>

class FbConnection;

// The whole program with a local hub and the test Firebird server behind quentar.ini, and an
// order selected in the list with its details loaded.
class HandoffFixture : public AppFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // quentar.ini pointing at the database (server "host" or "host/port").
    void pointAt(const QString& database, const QString& server = QString());
    // Makes the order the selected one, as the list and the details load leave it.
    void select(const postest::Order& o);
    // Presses "Enviar para o PDV"; an error it does not catch is returned as its text, as the
    // program's default report would show it.
    QString handOff();

    // What the database holds for an order id: the order rows and the item rows of each, oldest
    // first, every column by name.
    QList<QVariantMap> orderRows(const QString& orderId);
    QList<QVariantMap> itemRows(qint64 pedidoWeb);
    // The raw bytes stored in a text column of the order row.
    QByteArray storedBytes(const QString& orderId, const QString& column);
    // Inserts an earlier row of the order with the given CANCELADO (a null QVariant for NULL).
    void insertEarlier(const QString& orderId, const QVariant& cancelado);

    // Item rows whose COD_API starts with the text (the fixture's items start with the order id).
    int itemsStartingWith(const QString& prefix);
    bool onFeed(qint64 zoruId);
    int puts();
    QStringList kept();
    bool buttonEnabled();

    QString database;
    std::unique_ptr<TestHub> hub;
    std::unique_ptr<FbConnection> reader;
};
