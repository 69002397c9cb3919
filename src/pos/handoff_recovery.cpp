/*
 * Keeps orders in a JSON array on disk, beside the settings file, until they are removed by order
 * id. Saving and removing both read the whole list, change it in memory and write it all back.
 * Failures to read or write reach the caller as ConversionError, except that a save goes on past
 * an unreadable list.
 */
#include "common/errors.h"
#include "common/paths.h"
#include "pos/handoff.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

namespace pos {

namespace {

void escrever(const QString& path, const std::vector<PedidoPdv>& pedidos, const QString& orderId)
{
    if (pedidos.empty()) {
        // Removing a missing file would return false and look like a failure, so existence is
        // tested first.
        if (QFile::exists(path) && !QFile::remove(path))
            throw ConversionError(
                QStringLiteral("NÃO FOI POSSÍVEL ATUALIZAR O ARQUIVO\r%1\r(PEDIDO Nº %2)!!!")
                    .arg(path, orderId));
        return;
    }
    QJsonArray a;
    for (const PedidoPdv& p : pedidos)
        a.append(p.toJson());
    // Written whole or not at all, so a crash never leaves half a file of kept orders.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(a).toJson(QJsonDocument::Indented)) < 0 ||
        !f.commit())
        throw ConversionError(
            QStringLiteral("NÃO FOI POSSÍVEL GRAVAR O PEDIDO Nº %1\rNO ARQUIVO DE RECUPERAÇÃO\r%2:\r%3")
                .arg(orderId, path, f.errorString()));
}

} // namespace

QString arquivoRecuperacao()
{
    const QFileInfo ini(settingsFilePath());
    // Only the last suffix is dropped: loja.caixa.ini gives loja.caixa-pdv-pendentes.json.
    return ini.dir().filePath(ini.completeBaseName() + QStringLiteral("-pdv-pendentes.json"));
}

std::vector<PedidoPdv> lerRecuperacao(const QString& path)
{
    std::vector<PedidoPdv> pedidos;
    QFile f(path);
    // No file means no orders, matching the writer, which deletes the file once the list is empty.
    if (!f.exists())
        return pedidos;
    if (!f.open(QIODevice::ReadOnly))
        throw ConversionError(QStringLiteral("NÃO FOI POSSÍVEL LER O ARQUIVO DE RECUPERAÇÃO\r%1:\r%2")
                                  .arg(path, f.errorString()));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    // Text that fails to parse gives a null document, so this one test also catches an empty or
    // cut-off file.
    if (!doc.isArray())
        throw ConversionError(QStringLiteral("O ARQUIVO DE RECUPERAÇÃO\r%1\rESTÁ DANIFICADO: %2")
                                  .arg(path, error.errorString()));
    for (const QJsonValue& v : doc.array())
        pedidos.push_back(PedidoPdv::fromJson(v.toObject()));
    return pedidos;
}

void guardarRecuperacao(const QString& path, const PedidoPdv& pedido)
{
    std::vector<PedidoPdv> pedidos;
    try {
        pedidos = lerRecuperacao(path);
    } catch (const ConversionError&) {
        // A damaged file is set aside rather than overwritten: its orders are still in it.
        QFile::rename(path, path + QStringLiteral(".danificado"));
    }
    // Saving an order again replaces its older copy and moves it to the end: A, B becomes B, A
    // after saving A.
    std::erase_if(pedidos, [&](const PedidoPdv& p) { return p.orderId == pedido.orderId; });
    pedidos.push_back(pedido);
    escrever(path, pedidos, pedido.orderId);
}

// An unreadable file throws here and is left as it stands; an id not in the list removes nothing.
void removerRecuperacao(const QString& path, const QString& orderId)
{
    std::vector<PedidoPdv> pedidos = lerRecuperacao(path);
    std::erase_if(pedidos, [&](const PedidoPdv& p) { return p.orderId == orderId; });
    escrever(path, pedidos, orderId);
}

} // namespace pos
