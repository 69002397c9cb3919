/*
 * Holds one constant table of statuses and answers every lookup from it. Text and colour go
 * through findStatus, and each caller picks its own fallback for a null row, so an unknown code
 * never stops a list from being shown.
 */
#include "orders/status_vocabulary.h"

namespace {

using enum Stage;

// Row order is what statusTable and statusCodes hand out; the drop-down order comes from the last
// column instead, which must stay unique within a stage. Colours read low byte first: 184050 is 2
// * 65536 + 206 * 256 + 242, so red 242, green 206, blue 2.
const StatusRow kStatuses[] = {
    {"CREATING", "Em criação", 9603659, Started, 1},
    {"CREATED", "Criado", 13592846, Started, 2},
    {"PAYMENT_PENDING", "Pagamento pendente", 6269436, InProcess, 1},
    {"PAYMENT_APPROVED", "Pagamento aprovado", 7003136, Started, 0},
    {"WAITING_CONFIRMATION", "Aguardando confirmação", 13816320, Started, 3},
    {"CONFIRMED", "Confirmado", 6208256, InProcess, 3},
    {"INVOICED", "Faturado", 8388736, InProcess, 0},
    {"IN_PREPARATION", "Em preparação", 12615935, Started, 4},
    {"REAY_TO_PICKUP", "Aguardando retirada", 16747146, InProcess, 4},
    {"SHIPMENT", "Saiu para entrega", 184050, InProcess, 2},
    {"DELIVERED", "Entregue", 16384, Finished, 0},
    {"CANCELLATION_REQUEST", "Cancelamento solicitado", 8421631, InProcess, 5},
    {"REJECT_REQUEST", "Rejeição solicitada", 8421631, InProcess, 6},
    {"CANCELED", "Cancelado", 2237183, Finished, 1},
    {"RETURNED", "Devolvido", 155, Finished, 2},
};

// In the order the "Pendentes" filter text names them.
const char* const kPendingCodes[] = {"PAYMENT_APPROVED", "CREATED", "CONFIRMED"};

} // namespace

std::span<const StatusRow> statusTable()
{
    return kStatuses;
}

const StatusRow* findStatus(const QString& code)
{
    // The returned pointer is into the static table, so it stays valid for the whole run and
    // nobody frees it.
    for (const StatusRow& s : kStatuses)
        if (code == QLatin1String(s.code))
            return &s;
    return nullptr;
}

QString statusText(const QString& code)
{
    const StatusRow* s = findStatus(code);
    return s ? QString::fromUtf8(s->text) : QString();
}

QString shownStatus(const QString& code)
{
    const QString text = statusText(code);
    return text.isEmpty() ? code : text;
}

int statusColor(const QString& code)
{
    const StatusRow* s = findStatus(code);
    return s ? s->color : kUnknownStatusColor;
}

QStringList statusCodes()
{
    QStringList codes;
    for (const StatusRow& s : kStatuses)
        codes << QLatin1String(s.code);
    return codes;
}

QString statusFilterText(const QString& code)
{
    // The list table's filter language; the trailing blank is part of every filter text.
    return QStringLiteral("STATUS = '") + code + QStringLiteral("' ");
}

// A list of its own because no stage matches it: CONFIRMED is in process, the other two are
// started.
QStringList pendingCodes()
{
    QStringList codes;
    for (const char* c : kPendingCodes)
        codes << QLatin1String(c);
    return codes;
}
