#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class MemTable;
namespace pos {
struct PosOrder;
}

// A selected order as the order list and the details panel leave it: one list row, the detail
// row and the item rows, in the fields and formats of those tables.
namespace postest {

struct Item {
    QString codApi, codInt, ean, nome, valor, qtd, subtotal, desc, entrega, acressimo, total, imagem;
};

struct Order {
    QString zoruId = QStringLiteral("8812");
    QString orderId;
    QString status = QStringLiteral("CREATED");
    QString codigo = QStringLiteral("ZR-1001");
    QString data = QStringLiteral("05/03/2024");
    QString hora = QStringLiteral("14:30:00");
    QString cliente = QStringLiteral("Maria da Conceição");
    QString documento = QStringLiteral("123'456");
    QString email = QStringLiteral("maria@example.com");
    QString cep = QStringLiteral("01001-000");
    QString endereco = QStringLiteral("Rua das Flores");
    QString numero = QStringLiteral(" 12A");
    QString bairro = QStringLiteral("Centro");
    QString complemento = QStringLiteral("Apto 3 \u2605");
    QString cidade = QStringLiteral("São Paulo");
    QString estado = QStringLiteral("SP");
    QString entrega = QStringLiteral("R$ 7,50");
    QString desconto = QStringLiteral("R$ 10,00");
    QString acressimo = QStringLiteral("R$ 0,00");
    QString subtotal = QStringLiteral("R$ 1.237,06");
    QString troco = QStringLiteral("R$ 65,44");
    QString total = QStringLiteral("R$ 1.234,56");
    QString app = QStringLiteral("Loja Web");
    QString json = QStringLiteral("{\"code\":\"ZR-1001\",\"note\":\"ok \U0001F600\"}");
    std::vector<Item> itens;
    int eanSize = 20; // the item table's EAN width (a wider one lets a too long value reach the database)
};

// Four items: two written, one of QTD 0 between them and one of QTD 0 at the end.
std::vector<Item> itensPadrao(const QString& marker);
Order pedidoPadrao(const QString& orderId);

// Defines and fills the tables of the data module as the list and the details load leave them.
void fillDetails(MemTable& detalhes, const Order& o);
void fillItems(MemTable& itens, const Order& o);
void fillListRow(MemTable& lista, const Order& o);

// The rows a hand-off of the order writes, as the status "Criado", at a fixed moment.
pos::PosOrder posOrder(const Order& o);

// A unique order id of digits, 10 characters, so parallel tests never see each other's rows.
QString uniqueOrderId();

} // namespace postest
