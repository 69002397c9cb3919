/*
 * Translates an order's status code into Portuguese display text through one fixed lookup table.
 */
#include "pos/status_texto.h"

#include <QHash>

namespace pos {

QString statusTexto(const QString& code)
{
    // Built on the first call and kept for the rest of the run, so later calls only pay for a hash
    // lookup. Being const, it can be read by several callers at once.
    static const QHash<QString, QString> textos{
        {QStringLiteral("CREATING"), QStringLiteral("Em criação")},
        {QStringLiteral("CREATED"), QStringLiteral("Criado")},
        {QStringLiteral("PAYMENT_PENDING"), QStringLiteral("Pagamento pendente")},
        {QStringLiteral("PAYMENT_APPROVED"), QStringLiteral("Pagamento aprovado")},
        {QStringLiteral("WAITING_CONFIRMATION"), QStringLiteral("Aguardando confirmação")},
        {QStringLiteral("CONFIRMED"), QStringLiteral("Confirmado")},
        {QStringLiteral("INVOICED"), QStringLiteral("Faturado")},
        {QStringLiteral("IN_PREPARATION"), QStringLiteral("Em preparação")},
        {QStringLiteral("REAY_TO_PICKUP"), QStringLiteral("Aguardando retirada")},
        {QStringLiteral("SHIPMENT"), QStringLiteral("Saiu para entrega")},
        {QStringLiteral("DELIVERED"), QStringLiteral("Entregue")},
        {QStringLiteral("CANCELLATION_REQUEST"), QStringLiteral("Cancelamento solicitado")},
        {QStringLiteral("REJECT_REQUEST"), QStringLiteral("Rejeição solicitada")},
        {QStringLiteral("CANCELED"), QStringLiteral("Cancelado")},
        {QStringLiteral("RETURNED"), QStringLiteral("Devolvido")},
    };
    // The match is exact, case and blanks included: "SHIPMENT" gives "Saiu para entrega", while
    // "shipment" finds no entry and gives a default-constructed QString.
    return textos.value(code);
}

} // namespace pos
