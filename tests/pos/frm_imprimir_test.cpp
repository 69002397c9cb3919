/*
 * Presses the main window's print button and checks the lines that reach the printer and the
 * messages the operator gets. Orders are put straight into the in-memory tables and labels, and a
 * recording platform takes the printouts or plays a missing or stuck printer. The two tests at the
 * end use the real Qt platform and read the text back from a PDF; they are skipped unless
 * ZORU_TEST_PDF_DIR names the folder where the PDFs land.
 */
#include "app/qt_platform.h"
#include "app/unt_PRINCIPAL.h"
#include "common/busy.h"
#include "data/unt_DM.h"
#include "pos/print_job.h"
#include "pos_fixture.h"
#include "support/app_fixture.h"
#include "support/main_window.h"
#include "support/pdf_text.h"
#include "widgets/controls.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>

namespace {

// Does not set loadedOrderId, so a test whose expected message names the order has to set it as
// well.
void selectForPrint(const postest::Order& o)
{
    Tdm_Velcarion_Zoru& dm = *dm_Velcarion_Zoru;
    postest::fillDetails(dm.FDMemTableJson_Detalhes_Pedido, o);
    postest::fillItems(dm.FDMemTableJson_Itens, o);
    mainWindow().cl_Itens()->setItemCount(dm.FDMemTableJson_Itens.recordCount());
    mainWindow().lb_Nome()->setText(o.cliente);
    mainWindow().lb_ValorPedido()->setText(QStringLiteral(" + Valor do Pedido: ") + o.subtotal);
}

} // namespace

class PrintTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        create();
    }
};

TEST_F(PrintTest, NoOrderLoadedPrintsNothing)
{
    frmPRINCIPAL->SpBTN_ImprimirClick();
    EXPECT_EQ(closer->attentionMessages,
              QStringList{QStringLiteral("SELECIONE UM PEDIDO PARA \r\nREALIZAR A IMPRESSÃO ANTES!!!")});
    EXPECT_TRUE(rec.prints.isEmpty());
}

TEST_F(PrintTest, PrintsThePanelAndTheItems)
{
    const postest::Order o = postest::pedidoPadrao(QStringLiteral("5531"));
    selectForPrint(o);
    frmPRINCIPAL->SpBTN_ImprimirClick();
    frmPRINCIPAL->SpBTN_ImprimirClick();
    ASSERT_EQ(rec.prints.size(), 2);
    const QStringList& l = rec.prints[0];
    EXPECT_EQ(rec.prints[1], l); // printing changes nothing
    // 20 fixed lines plus 5 for each of the sample order's 4 items make 40, so the fixed positions
    // read below, 3 to 37, depend on the item count.
    EXPECT_EQ(l.size(), 20 + 5 * 4);
    EXPECT_EQ(l[3], QString(16, QLatin1Char('-')) + mainWindow().lb_DataHora()->text() +
                        QString(15, QLatin1Char('-')));
    EXPECT_EQ(l[6], QStringLiteral("Maria da Conceição"));
    EXPECT_EQ(l[32], QStringLiteral(" + Valor do Pedido: R$ 1.237,06"));
    EXPECT_EQ(l[37], QStringLiteral("= TOTAL PEDIDO:        R$ 1.234,56"));
    EXPECT_TRUE(closer->attentionMessages.isEmpty());
}

TEST_F(PrintTest, NoPrinterIsToldInTheAttentionDialog)
{
    selectForPrint(postest::pedidoPadrao(QStringLiteral("5531")));
    rec.failPrint = true;
    frmPRINCIPAL->SpBTN_ImprimirClick();
    EXPECT_EQ(
        closer->attentionMessages,
        QStringList{QStringLiteral("NENHUMA IMPRESSORA PADRÃO\r FOI ENCONTRADA NESTE\r COMPUTADOR!!!")});
    EXPECT_TRUE(rec.prints.isEmpty());
}

// The button's printout on a printer that never comes back: the wait ends at its bound, the
// gate is free again (a refresh runs), the operator is told once, and the job, left to finish on
// its own, comes out when the printer answers.
TEST_F(PrintTest, APrinterThatNeverComesBackIsLeftAfterItsBound)
{
    selectForPrint(postest::pedidoPadrao(QStringLiteral("5531")));
    mainWindow().loadedOrderId() = QStringLiteral("5531");
    pos::setPrintBound(std::chrono::milliseconds(300));
    // The bound outlives the test, so the guard puts 30 seconds back on every way out, a failed
    // assertion included.
    auto restore = qScopeGuard([] { pos::setPrintBound(std::chrono::seconds(30)); });
    rec.holdPrints();
    QElapsedTimer clock;
    clock.start();
    frmPRINCIPAL->SpBTN_ImprimirClick();
    // The ceiling lies below the usual 30 seconds, so a click that ignored the 300 ms bound would
    // fail here, while a slow machine still has ample room.
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_FALSE(BusyGuard::active());
    // The message may come after the click has returned, hence the retry. The bound is told in
    // whole seconds: 300 ms reads as 0.
    QTRY_COMPARE(closer->attentionMessages,
                 QStringList{QStringLiteral("A IMPRESSÃO DO PEDIDO Nº 5531\rNÃO TERMINOU EM 0 SEGUNDOS.\rELA "
                                            "SEGUE SOZINHA: CONFIRA\rSE SAIU NA IMPRESSORA!!!")});
    EXPECT_TRUE(rec.prints.isEmpty());
    rec.releasePrints();
    // Read without a retry, so releasePrints has to return only once the held job has been
    // recorded.
    EXPECT_EQ(rec.prints.size(), 1);
}

// A real job on the default printer (a cups-pdf printer in the tests), read back from the PDF.
TEST_F(PrintTest, RealPrintOnTheDefaultPrinter)
{
    const QString folder = qEnvironmentVariable("ZORU_TEST_PDF_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "ZORU_TEST_PDF_DIR not set: no test printer";
    postest::Order o = postest::pedidoPadrao(QStringLiteral("5531"));
    const QString marker = postest::uniqueOrderId();
    o.cliente = QStringLiteral("Cliente ") + marker;
    // The fixed parts take 5 + 38 = 43 characters, so with the marker the name is longer than the
    // 43 that are printed, and its end is cut by as many characters as the marker has.
    o.itens[0].nome =
        QStringLiteral("Item ") + marker + QStringLiteral(" com um nome de sessenta caracteres xx");
    selectForPrint(o);

    QtPlatform real;
    setPlatform(&real);
    const PdfFolder pdfs(folder);
    frmPRINCIPAL->SpBTN_ImprimirClick();
    // Put back before any assertion can leave the test, because the platform in use must not
    // outlive the local object it points to.
    setPlatform(&rec);
    EXPECT_TRUE(closer->attentionMessages.isEmpty())
        << qPrintable(closer->attentionMessages.join(QLatin1Char('|')));

    QString text = waitForPdfWith(pdfs, marker, 60000);
    ASSERT_FALSE(text.isEmpty()) << "no PDF appeared in " << qPrintable(folder);
    // Another test's job may land at the same time; ours carries the marker.
    ASSERT_TRUE(text.contains(marker));
    // Text extraction need not keep the spacing, so runs of blanks and line breaks become one
    // space on both sides: "= TOTAL PEDIDO:        R$ 1.234,56" is matched as "= TOTAL PEDIDO: R$
    // 1.234,56".
    auto squeeze = [](QString s) { return s.simplified(); };
    const QString all = squeeze(text);
    for (const QString& line :
         {QString(54, QLatin1Char('-')), QStringLiteral("------------- TORVA SYSTEM | ZORU------------"),
          QStringLiteral("----(apenas conferência - não é comprovante)---"),
          QStringLiteral("Cliente ") + marker, QStringLiteral("EAN: 7891000000011 QTD: 2x R$ 12,50"),
          (QStringLiteral("Item ") + marker + QStringLiteral(" com um nome de sessenta caracteres xx"))
              .left(43),
          QStringLiteral("Desconto: R$ 10,00 - Acréssimo: R$ 1,00"),
          QStringLiteral("= TOTAL PEDIDO: R$ 1.234,56")})
        EXPECT_TRUE(all.contains(squeeze(line))) << qPrintable(line);
    // The cut takes at least the last "x" of the name, so finding this ending whole would mean the
    // name was printed uncut.
    EXPECT_FALSE(all.contains(QStringLiteral("sessenta caracteres xx")));
}

// A printout longer than a page goes on over the pages, every line printed.
TEST_F(PrintTest, LongPrintoutGoesOnOverPages)
{
    const QString folder = qEnvironmentVariable("ZORU_TEST_PDF_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "ZORU_TEST_PDF_DIR not set: no test printer";
    const QString marker = postest::uniqueOrderId();
    QStringList lines;
    // Numbers are padded to three digits, 000 to 149, so that no line is part of another;
    // unpadded, "linha 1" would also be found inside "linha 10" and hide a lost line.
    for (int i = 0; i < 150; ++i)
        lines << QStringLiteral("%1 linha %2").arg(marker).arg(i, 3, 10, QLatin1Char('0'));
    const PdfFolder pdfs(folder);
    QtPlatform().printLines(lines);
    const QString text = waitForPdfWith(pdfs, marker, 60000);
    ASSERT_TRUE(text.contains(marker));
    for (const QString& line : lines)
        EXPECT_TRUE(text.contains(line)) << qPrintable(line);
    // pdftotext separates pages with a form feed.
    EXPECT_GE(text.count(QLatin1Char('\f')), 2);
}
