#include "orders/stage_entries.h"

namespace stages {

QStringList names()
{
    return {QStringLiteral("Iniciados"), QStringLiteral("Em processo"), QStringLiteral("Finalizados")};
}

QStringList entries(int stage, bool withTodos)
{
    switch (stage) {
    case 0: {
        QStringList list{QStringLiteral("Pendentes"),
                         QStringLiteral("Pagamento aprovado"),
                         QStringLiteral("Em criação"),
                         QStringLiteral("Criado"),
                         QStringLiteral("Aguardando confirmação"),
                         QStringLiteral("Em preparação")};
        if (withTodos)
            list.insert(1, QStringLiteral("Todos"));
        return list;
    }
    case 1:
        return {QStringLiteral("Faturado"),
                QStringLiteral("Pagamento pendente"),
                QStringLiteral("Saiu para entrega"),
                QStringLiteral("Confirmado"),
                QStringLiteral("Aguardando retirada"),
                QStringLiteral("Cancelamento solicitado"),
                QStringLiteral("Rejeição solicitada")};
    case 2:
        return {QStringLiteral("Entregue"), QStringLiteral("Cancelado"), QStringLiteral("Devolvido")};
    default:
        return {};
    }
}

} // namespace stages
