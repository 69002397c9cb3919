/*
 * Maps status codes to display text and colour from one table, which also supplies the list of
 * codes. Both lookups go through the same linear search, and each supplies its own fallback when
 * the search returns null.
 */
#include "ui/status_vocabulary.h"

namespace {

struct Status {
    const char* code;
    const char* text;
    // Red in the low byte: 16384 is 0x4000, so green 64 and no red or blue.
    int color;
};

// Texts are UTF-8 literals; colours are Windows colour values (red in the low byte).
const Status kStatuses[] = {
    {"CREATING", "Em criação", 9603659},
    {"CREATED", "Criado", 13592846},
    {"PAYMENT_PENDING", "Pagamento pendente", 6269436},
    {"PAYMENT_APPROVED", "Pagamento aprovado", 7003136},
    {"WAITING_CONFIRMATION", "Aguardando confirmação", 13816320},
    {"CONFIRMED", "Confirmado", 6208256},
    {"INVOICED", "Faturado", 8388736},
    {"IN_PREPARATION", "Em preparação", 12615935},
    {"REAY_TO_PICKUP", "Aguardando retirada", 16747146},
    {"SHIPMENT", "Saiu para entrega", 184050},
    {"DELIVERED", "Entregue", 16384},
    {"CANCELLATION_REQUEST", "Cancelamento solicitado", 8421631},
    {"REJECT_REQUEST", "Rejeição solicitada", 8421631},
    {"CANCELED", "Cancelado", 2237183},
    {"RETURNED", "Devolvido", 155},
};

// The result points into the static table, so it stays valid and must not be freed; null means an
// unknown code.
const Status* find(const QString& code)
{
    for (const Status& s : kStatuses)
        if (code == QLatin1String(s.code))
            return &s;
    return nullptr;
}

} // namespace

QString statusText(const QString& code)
{
    const Status* s = find(code);
    // The texts hold accented letters and need UTF-8 decoding; the codes are plain ASCII, so
    // Latin-1 serves them.
    return s ? QString::fromUtf8(s->text) : QString();
}

int statusColor(const QString& code)
{
    const Status* s = find(code);
    return s ? s->color : kUnknownStatusColor;
}

QStringList statusCodes()
{
    QStringList codes;
    for (const Status& s : kStatuses)
        codes << QLatin1String(s.code);
    return codes;
}
