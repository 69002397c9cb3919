/*
 * Works the stage buttons and the status combo of the main window with mouse and key events and
 * checks the entries, the selection, the panel and the number of list rebuilds. A rebuild is
 * recognised from outside, by the feed request that reaches the test hub, so the counts are
 * running totals within one test. The entries per stage are checked on their own first; the window
 * tests then use them as expected values.
 */
#include "app/unt_PRINCIPAL.h"
#include "orders/stage_entries.h"
#include "support/app_fixture.h"
#include "support/main_window.h"
#include "support/test_hub.h"
#include "support/widget_text.h"
#include "widgets/controls.h"

#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QTest>

namespace {

// The order counts in these three lists: a click on a stage selects its first entry.
const QStringList kIniciados{"Pendentes", "Pagamento aprovado",     "Em criação",
                             "Criado",    "Aguardando confirmação", "Em preparação"};
const QStringList kEmProcesso{"Faturado",           "Pagamento pendente",  "Saiu para entrega",
                              "Confirmado",         "Aguardando retirada", "Cancelamento solicitado",
                              "Rejeição solicitada"};
const QStringList kFinalizados{"Entregue", "Cancelado", "Devolvido"};

class StageFiltersTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        showMainWindow();
        // Made after the window is shown, so the request log starts with the test's own actions
        // and the counts begin at 0.
        hub = std::make_unique<TestHub>();
    }
    void TearDown() override
    {
        hub.reset();
        AppFixture::TearDown();
    }

    void clickStage(int stage)
    {
        // The buttons are found by position, so their order as children of the group has to be the
        // order of the stages.
        const QList<QRadioButton*> buttons = mainWindow().rg_FILTRO()->findChildren<QRadioButton*>();
        QTest::mouseClick(buttons.at(stage), Qt::LeftButton);
    }

    // The rebuilds read the feed from here: each one the filters ask for is one feed request.
    std::unique_ptr<TestHub> hub;

    int rebuilds() const
    {
        int n = 0;
        // The comparison adds 1 for a feed request and 0 for another target, such as the read of a
        // single order.
        for (const auto& r : hub->sim().requests())
            n += r.target.find("/feed?limit=") != std::string::npos;
        return n;
    }
};

} // namespace

TEST(StageEntries, EntriesPerStage)
{
    EXPECT_EQ(stages::names(), QStringList({"Iniciados", "Em processo", "Finalizados"}));
    EXPECT_EQ(stages::entries(0), kIniciados);
    QStringList withTodos = kIniciados;
    withTodos.insert(1, "Todos");
    EXPECT_EQ(stages::entries(0, true), withTodos);
    EXPECT_EQ(stages::entries(1), kEmProcesso);
    EXPECT_EQ(stages::entries(1, true), kEmProcesso);
    EXPECT_EQ(stages::entries(2), kFinalizados);
    EXPECT_TRUE(stages::entries(3).isEmpty());
}

TEST_F(StageFiltersTest, StageClicksReplaceTheEntriesAndRebuildOnlyWhenTheTextChanges)
{
    const MainWindowProbe f = mainWindow();
    EXPECT_EQ(comboEntries(f.cb_Filtro()), stages::entries(0, true));

    // The rebuilds are totals, not counts per click. The second click on stage 1 finds "Faturado"
    // already selected, so the total stays at 1; going on to stage 2 selects "Entregue" and makes
    // it 2.
    const struct {
        int stage;
        QStringList entries;
        QString selected;
        int rebuilds;
    } steps[] = {
        {0, kIniciados, "Pendentes", 0}, // "Todos" goes, "Pendentes" stays: nothing to rebuild
        {1, kEmProcesso, "Faturado", 1}, {1, kEmProcesso, "Faturado", 1}, {2, kFinalizados, "Entregue", 2},
        {0, kIniciados, "Pendentes", 3}, {0, kIniciados, "Pendentes", 3},
    };
    for (const auto& s : steps) {
        // A marker: a rebuild sets the count anew, so a 4 that is still there after a click means
        // that the list was not touched.
        f.cl_Pedidos()->setItemCount(4);
        clickStage(s.stage);
        EXPECT_EQ(f.rg_FILTRO()->itemIndex(), s.stage);
        EXPECT_EQ(comboEntries(f.cb_Filtro()), s.entries) << s.stage;
        EXPECT_EQ(f.cb_Filtro()->currentText(), s.selected);
        EXPECT_EQ(rebuilds(), s.rebuilds) << s.stage;
    }
    EXPECT_EQ(f.cl_Pedidos()->itemCount(), 4); // the last click left the list as it was

    // Any status other than the stage's first counts as a change.
    f.cb_Filtro()->setCurrentIndex(3);
    clickStage(0);
    EXPECT_EQ(f.cb_Filtro()->currentText(), "Pendentes");
    EXPECT_EQ(rebuilds(), 4);

    // Back from the tray, "Todos" is offered again.
    frmPRINCIPAL->ApplicationMinimize();
    EXPECT_EQ(comboEntries(f.cb_Filtro()), stages::entries(0, true));
    EXPECT_EQ(f.rg_FILTRO()->itemIndex(), 0);
}

TEST_F(StageFiltersTest, PickingAStatusResetsThePanelAndRebuilds)
{
    const MainWindowProbe f = mainWindow();
    // Filled first so that the reset shows; labels that were empty from the start would pass
    // without it.
    for (QLabel* l : {f.lb_PEDIDO(), f.lb_PedidoRealizadoEM(), f.lb_Nome(), f.lb_Endereco(),
                      f.lb_CidadeUFCep(), f.lb_ValorPedido(), f.lb_TaxaEntrega(), f.lb_TaxaAdicional(),
                      f.lb_Desconto(), f.lb_Troco(), f.lb_TOTAL()})
        l->setText("texto de um pedido");
    f.cl_Itens()->setItemCount(2);

    // A selection made by code is not the operator's: nothing happens.
    f.cb_Filtro()->setCurrentIndex(2);
    EXPECT_EQ(rebuilds(), 0);
    EXPECT_EQ(f.lb_Nome()->text(), "texto de um pedido");

    QTest::keyClick(f.cb_Filtro(), Qt::Key_Down);
    EXPECT_EQ(f.cb_Filtro()->currentText(), "Em criação");
    EXPECT_EQ(rebuilds(), 1);
    EXPECT_EQ(f.cl_Itens()->itemCount(), 0);
    EXPECT_EQ(f.lb_PEDIDO()->text(), "");
    EXPECT_EQ(f.lb_PEDIDO()->width(), 1000);
    for (QLabel* l : {f.lb_PedidoRealizadoEM(), f.lb_Nome(), f.lb_Endereco(), f.lb_CidadeUFCep()})
        EXPECT_EQ(l->text(), "");
    // The amount labels go back to their captions, not to an empty text, and the padding spaces
    // are part of what is compared.
    EXPECT_EQ(f.lb_ValorPedido()->text(), " + Valor do Pedido: ");
    EXPECT_EQ(f.lb_TaxaEntrega()->text(), " + Taxa de Entrega: ");
    EXPECT_EQ(f.lb_TaxaAdicional()->text(), " + Taxa Adicional:    ");
    EXPECT_EQ(f.lb_Desconto()->text(), " - Desconto:            ");
    EXPECT_EQ(f.lb_Troco()->text(), " - Valor de troco:     ");
    EXPECT_EQ(f.lb_TOTAL()->text(), " TOTAL:          ");
}
