#include "ui/resize_layout.h"

#include "common/text.h"

#include <algorithm>

namespace {

// round(num / den), an exact half to the even neighbour. The quotient of two whole numbers that
// is exactly a half is exact in a double, so the half is seen as such (803 / 100 * 50 is 401.5).
int roundRatio(long long num, long long den)
{
    return static_cast<int>(roundHalfEven(double(num) / double(den)));
}

int atLeast(int value, int low)
{
    return std::max(value, low);
}

} // namespace

ResizeLayout computeResizeLayout(const ResizeInput& in)
{
    ResizeLayout out;
    out.detailsWidth = roundRatio(static_cast<long long>(in.outerWidth) * 50, 100);
    const int w = in.clientWidth - out.detailsWidth;
    out.listWidth = w;

    OrderRowNumbers& row = out.orderRow;
    row.rowWidth = w;
    row.statusLabelWidth = in.statusLabelWidth;
    row.recStatusWidth = in.statusLabelWidth + 10;
    // Placed by the title's old left edge in the old row, then carried along by the right anchor.
    row.recStatusLeft = in.tituloStatusLeft - 30 + (w - in.previousRowWidth);
    row.statusLeft = row.recStatusLeft;
    row.dataLeft = roundRatio(static_cast<long long>(w) * 10, 34);
    row.horaLeft = row.dataLeft + 5;
    out.tituloDataHoraLeft = row.dataLeft;
    out.tituloStatusLeft = w - row.recStatusWidth + 5;

    out.circleStatusLeft = out.detailsWidth - 25;
    out.ultimaAtualizacaoLeft = out.detailsWidth - 200;
    out.dataHoraLeft = out.detailsWidth - 190;
    out.tituloPedidosWidth = out.detailsWidth - 20;
    row.listaValorLeft = row.statusLeft;
    out.configLeft = w - 133;

    // Each font grows one point per so many pixels of list width.
    auto pt = [w](int perPoint, int base) {
        return roundRatio(w + static_cast<long long>(base) * perPoint, perPoint);
    };
    row.orderIdPt = atLeast(pt(350, 10), 10);
    row.dataPt = atLeast(pt(250, 10), 11);
    row.statusPt = std::min(atLeast(pt(300, 9), 10), 11);
    row.horaPt = atLeast(pt(300, 10), 11);
    row.zoruIdPt = atLeast(pt(250, 9), 10);
    row.listaValorPt = atLeast(pt(250, 11), 12);
    out.itemRow.descricaoPt = atLeast(pt(250, 8), 9);
    out.itemRow.detalhesPt = atLeast(pt(250, 8), 9);
    out.itemRow.valorPt = atLeast(pt(250, 11), 11);
    out.topLabelsPt = pt(250, 11);
    out.pedidoPt = pt(240, 11);
    out.amountsPt = pt(250, 11);
    out.totalPt = atLeast(pt(240, 14), 14);

    // The separators follow the item list, which fills the details panel, but never get too short.
    out.itemRow.lineWidth = atLeast(out.detailsWidth, 390);
    out.lineTituloWidth = atLeast(out.detailsWidth, 390);
    return out;
}
