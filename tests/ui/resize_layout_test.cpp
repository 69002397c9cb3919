#include "ui/resize_layout.h"

#include <gtest/gtest.h>

namespace {

// A window with Windows-like borders of 8 pixels each side, so the client is 16 narrower.
ResizeLayout layoutFor(int outer, int client = -1)
{
    ResizeInput in;
    in.outerWidth = outer;
    in.clientWidth = client < 0 ? outer - 16 : client;
    return computeResizeLayout(in);
}

} // namespace

TEST(ResizeLayout, DetailsPanelIsHalfTheOuterWidthRoundedToEven)
{
    const struct {
        int outer, details;
    } cases[] = {{800, 400}, {801, 400}, {802, 401}, {803, 402}, {805, 402}, {1600, 800}, {1601, 800}};
    for (const auto& c : cases) {
        const ResizeLayout l = layoutFor(c.outer);
        EXPECT_EQ(l.detailsWidth, c.details) << c.outer;
        EXPECT_EQ(l.listWidth, c.outer - 16 - c.details) << c.outer;
    }
}

TEST(ResizeLayout, FontsAtTheDesignWidth)
{
    const ResizeLayout l = layoutFor(800); // list 384 pixels wide
    ASSERT_EQ(l.listWidth, 384);
    EXPECT_EQ(l.orderRow.dataLeft, 113);
    EXPECT_EQ(l.tituloDataHoraLeft, 113);
    EXPECT_EQ(l.orderRow.horaLeft, 118);
    const int sizes[] = {l.orderRow.orderIdPt,
                         l.orderRow.dataPt,
                         l.orderRow.statusPt,
                         l.orderRow.horaPt,
                         l.orderRow.zoruIdPt,
                         l.orderRow.listaValorPt,
                         l.itemRow.descricaoPt,
                         l.itemRow.detalhesPt,
                         l.itemRow.valorPt,
                         l.topLabelsPt,
                         l.pedidoPt,
                         l.amountsPt,
                         l.totalPt};
    const int expected[] = {11, 12, 10, 11, 11, 13, 10, 10, 13, 13, 13, 13, 16};
    for (size_t i = 0; i < std::size(sizes); ++i)
        EXPECT_EQ(sizes[i], expected[i]) << "font " << i;
}

TEST(ResizeLayout, FontBounds)
{
    const ResizeLayout wide = layoutFor(1904, 1896); // list 944 pixels wide
    ASSERT_EQ(wide.listWidth, 944);
    EXPECT_EQ(wide.orderRow.statusPt, 11);
    EXPECT_EQ(wide.totalPt, 18);

    // A very narrow list: the lower bounds hold.
    const ResizeLayout narrow = layoutFor(400, 400); // list 200
    EXPECT_EQ(narrow.orderRow.orderIdPt, 11);
    EXPECT_EQ(narrow.orderRow.dataPt, 11);
    EXPECT_EQ(narrow.orderRow.statusPt, 10);
    EXPECT_EQ(narrow.orderRow.horaPt, 11);
    EXPECT_EQ(narrow.itemRow.descricaoPt, 9);
    EXPECT_EQ(narrow.itemRow.valorPt, 12);
    EXPECT_EQ(narrow.totalPt, 15);
    const ResizeLayout tiny = layoutFor(2, 2); // list 1
    EXPECT_EQ(tiny.orderRow.statusPt, 10);
    EXPECT_EQ(tiny.orderRow.listaValorPt, 12);
    EXPECT_EQ(tiny.itemRow.valorPt, 11);
    EXPECT_EQ(tiny.orderRow.zoruIdPt, 10);
    EXPECT_EQ(tiny.totalPt, 14);
}

TEST(ResizeLayout, PanelsTitlesAndLines)
{
    ResizeInput in;
    in.outerWidth = 1600;
    in.clientWidth = 1584;
    in.statusLabelWidth = 163;
    in.tituloStatusLeft = 262;
    in.previousRowWidth = 384;
    const ResizeLayout l = computeResizeLayout(in);
    EXPECT_EQ(l.listWidth, 784);
    EXPECT_EQ(l.orderRow.recStatusWidth, 173);
    // Placed by the old title (262 - 30) and carried right by the 400 pixels the row grew.
    EXPECT_EQ(l.orderRow.recStatusLeft, 632);
    EXPECT_EQ(l.orderRow.statusLeft, 632);
    EXPECT_EQ(l.orderRow.listaValorLeft, 632);
    EXPECT_EQ(l.tituloStatusLeft, 784 - 173 + 5);
    EXPECT_EQ(l.circleStatusLeft, 775);
    EXPECT_EQ(l.ultimaAtualizacaoLeft, 600);
    EXPECT_EQ(l.dataHoraLeft, 610);
    EXPECT_EQ(l.tituloPedidosWidth, 780);
    EXPECT_EQ(l.configLeft, 784 - 133);
    EXPECT_EQ(l.itemRow.lineWidth, 800);
    EXPECT_EQ(l.lineTituloWidth, 800);

    // A second pass at the same width finds the title where the first put it: the shape stays
    // 30 pixels left of it.
    in.tituloStatusLeft = l.tituloStatusLeft;
    in.previousRowWidth = l.orderRow.rowWidth;
    const ResizeLayout again = computeResizeLayout(in);
    EXPECT_EQ(again.orderRow.recStatusLeft, again.tituloStatusLeft - 30);

    // Lines never get shorter than 390, even beside a narrow panel.
    for (int outer : {600, 700, 779, 780, 781, 800}) {
        const ResizeLayout n = layoutFor(outer);
        EXPECT_GE(n.itemRow.lineWidth, 390) << outer;
        EXPECT_GE(n.lineTituloWidth, 390) << outer;
        EXPECT_EQ(n.itemRow.lineWidth, std::max(390, n.detailsWidth)) << outer;
    }
}
