// Every message the program can show is read whole in the attention dialog: each of its lines,
// as laid out, lies inside the frame, below the warning triangles and the title, above the OK
// button, and is not cut.
#include "hub/hub_http.h"
#include "pharmacy/late_cancel.h"
#include "pos/print_job.h"
#include "support/app_fixture.h"
#include "widgets/message_fit.h"
#include "widgets/unt_ATENCAO.h"

#include <QFontMetrics>
#include <QLabel>

namespace {

// The longest values the program puts into its messages: the hub's ids are kept whole (no column
// cuts them), the hub's URL is taken as typed, paths are those of a deep Windows folder, a station
// name has its 30 characters, a printer is shared from another machine.
const QString kId = QStringLiteral("98765432109876543210");
const QString kUrl = QStringLiteral("https://homologacao-integracao.zoru-hub.exemplo.com.br:8443/api/"
                                    "zoru/v2/orders/feed/commit?limit=20&integration=pdv-loja-0123456789");
const QString kPath = QStringLiteral("C:\\Velcarion\\Lojas\\Farmacia Central Matriz\\Estacao Balcao "
                                     "03\\velcarion-zoru-pdv-diario\\98765432109876543210.json");
const QString kStation = QStringLiteral("BALCAO-ATENDIMENTO-FARMACIA-03");
const QString kPrinter = QStringLiteral("\\\\SERVIDOR-FARMACIA\\Impressora-Balcao-Fiscal-Termica-03");
const QString kWhy = QStringLiteral("PERMISSÃO NEGADA");
// Several lines in one value, parted by a bare carriage return as in the messages themselves, so a
// message that carries it gains four more line breaks.
const QString kDbError = QStringLiteral(
    "STATEMENT FAILED, SQLSTATE = 40001\rLOCK CONFLICT ON NO WAIT TRANSACTION\r-DEADLOCK\r-UPDATE CONFLICTS "
    "WITH CONCURRENT UPDATE\r-CONCURRENT TRANSACTION NUMBER IS 123456789");

// The text comes from the hub code itself, so a change of its wording is measured here without
// editing this test.
QString hubFailure()
{
    return hubhttp::statusFailure(500, kUrl);
}

// Both markers are filled by one call of arg, in a single pass: a "%1" inside a value would stay
// as it is and not be replaced by the next value.
QString tlsFailure()
{
    return QStringLiteral("FALHA AO FALAR COM A ZORU: CONEXÃO SEGURA RECUSADA (%1: THE CERTIFICATE HAS "
                          "EXPIRED).\rURL: %2")
        .arg(QString::fromUtf8(hubhttp::kCauseClock), kUrl);
}

// Used as the start of one message and as an inner part of two others, so those are measured with
// a deep path and a reason nested in them.
QString journalFailure()
{
    return QStringLiteral("NÃO FOI POSSÍVEL GRAVAR O PEDIDO Nº %1 NO ARQUIVO\r%2\r%3").arg(kId, kPath, kWhy);
}

// The two flags choose the variant of the text, which the pos code builds. The moment is a fixed
// one, so the text measured does not change from one run to the next.
QString lateCancellation(bool sent, bool timeKnown)
{
    pos::LateCancellation c;
    c.cancellation = {kId, kId, QStringLiteral("CANCELED")};
    c.sent = sent;
    c.at = QDateTime(QDate(2026, 12, 31), QTime(23, 59));
    c.timeKnown = timeKnown;
    return pos::lateCancellationText(c);
}

// The first member names the case in the failure output; it points to a string literal and so
// stays valid for the whole run.
struct Message {
    const char* where;
    QString text;
};

// What the program passes to showAttention, each with the longest values it carries.
std::vector<Message> programMessages()
{
    // Shown alone for a refusing printer and nested in both automatic print failures, where the
    // order number and the closing advice come on top of its own lines.
    const QString printFailed =
        QStringLiteral("NÃO FOI POSSÍVEL IMPRIMIR\r NA IMPRESSORA %1!!!").arg(kPrinter);
    // Texts written out here are copies and do not follow the program: when one changes there, or
    // a new one is added, this list has to change too. Line ends are mixed on purpose of the
    // check, "\r" in some and "\r\n" in others, because setMessage has to cope with both.
    return {
        // The design's own messages.
        {"no internet", "É NECESSÁRIO TER UMA\r CONEXÃO COM A INTERNET ATIVA\r E SEM BLOQUEIOS.\rREINICIE O "
                        "APLICATIVO \rQUANDO ESTIVER CONECTADO!!!"},
        {"403",
         "PARAMETROS INCORRETOS \rCHAVE DA API INVÁVLIDA,\r POR FAVOR VERIFIQUE\r NAS CONFIGURAÇÕES!!!"},
        {"503",
         "SERVIDOR ZORU MOMENTANAMENTE\r FORA, VERIFIQUE OS PARAMETROS\r FECHE E ABRA NOVAMENTE\r MAIS "
         "TARDE!!!"},
        {"empty feed", "NÃO HÁ NOVOS PEDIDOS A \rSEREM EXIBIDOS NO SISTEMA,\rAGUARDE O ALERTA DE\r NOVOS "
                       "PEDIDOS!!!"},
        {"key or URL", "CHAVE OU URL DA API INCORRETOS!!!\rCORRIJA EM \"CONFIGURAÇÕES\",\rDEPOIS REINICIE O "
                       "APLICATIVO!!!"},
        {"hub refused", "SERVIDOR DA ZORU\r NÃO ESTÃ FUNCIOANDO NO MOMENTO\r RENICIE O APLICATIVO.\r E TENTE "
                        "FATURAR O PEDIDO \rMAIS TARDE!"},
        {"cancelled",
         "Pedido não pode ser \r\nenviado para o DizivEZO, \r\npois o status atual é:\r\nCancelado"},
        {"select to send", "SELECIONE UM PEDIDO PRIMEIRO\r\n PARA SER FATURADO!!!"},
        {"select to print", "SELECIONE UM PEDIDO PARA \r\nREALIZAR A IMPRESSÃO ANTES!!!"},
        {"duplicate", "O PEDIDO JÁ FOI ENVIADO PARA \r\nO PDV ANTERIORMENTE.\r\nIMPRIMA O CUPOM NO DIZIVEZO"},
        {"sent", "O PEDIDO FOI ENVIADO PARA O PDV\r\n FATURE O PEDIDO NO DIZIVEZO!!!"},
        {"order load", "Servidor Zoru temporariamente off-line,\r\n tente novamente mais tarde"},
        // The program's own.
        {"kept after a 500",
         QStringLiteral(
             "O PEDIDO Nº %1 PODE TER SAÍDO DA LISTA DA ZORU,\rMAS AINDA NÃO FOI GRAVADO NO "
             "PDV:\r%2\rELE FICOU GUARDADO NESTA ESTAÇÃO E SERÁ\rGRAVADO NO PDV AUTOMATICAMENTE!!!")
             .arg(kId, hubFailure())},
        {"already kept",
         QStringLiteral("O PEDIDO Nº %1 JÁ ESTÁ GUARDADO\rNESTA ESTAÇÃO, DE UM ENVIO ANTERIOR:\r%2\r"
                        "NADA FOI ENVIADO AGORA.\rELE SERÁ RESOLVIDO NA PRÓXIMA\rATUALIZAÇÃO DA "
                        "LISTA!!!")
             .arg(kId, journalFailure())},
        {"other station",
         QStringLiteral("O PEDIDO Nº %1 ESTÁ SENDO ENVIADO PARA O PDV\rPOR OUTRA ESTAÇÃO NESTE "
                        "MOMENTO.\rAGUARDE E CONFIRA A LISTA!!!")
             .arg(kId)},
        {"journal unwritable",
         journalFailure() + QStringLiteral("\rO PEDIDO NÃO FOI ENVIADO E CONTINUA NA LISTA DA ZORU!!!")},
        {"hub not reached", tlsFailure()},
        {"order id", QStringLiteral("NÚMERO DE PEDIDO INVÁLIDO: \"%1\".\rURL: %2").arg(kId, kUrl)},
        {"turn taken", "OUTRA CONSULTA À ZORU AINDA ESTÁ EM ANDAMENTO.\rAGUARDE E TENTE NOVAMENTE!!!"},
        {"extra CA", QStringLiteral("CERTIFICADO EXTRA DA ZORU NÃO PÔDE SER LIDO:\r%1\rVERIFIQUE NAS "
                                    "CONFIGURAÇÕES!!!")
                         .arg(kPath)},
        {"auto print failed",
         QStringLiteral("A IMPRESSÃO AUTOMÁTICA DO PEDIDO Nº %1 FALHOU:\r%2\rELE SERÁ IMPRESSO NA PRÓXIMA "
                        "ATUALIZAÇÃO!!!")
             .arg(kId, printFailed)},
        {"auto print lost",
         QStringLiteral("A IMPRESSÃO AUTOMÁTICA DO PEDIDO Nº %1 FALHOU:\r%2\rIMPRIMA-O PELO "
                        "BOTÃO \"Imprimir Pedido\"!!!")
             .arg(kId, printFailed)},
        {"printed file unreadable",
         QStringLiteral("NÃO FOI POSSÍVEL LER O ARQUIVO DE PEDIDOS IMPRESSOS:\r%1\rA "
                        "IMPRESSÃO AUTOMÁTICA FICA PARADA ATÉ QUE ELE POSSA SER LIDO!!!")
             .arg(kPath)},
        {"printed file unwritable",
         QStringLiteral("NÃO FOI POSSÍVEL GRAVAR O ARQUIVO DE PEDIDOS IMPRESSOS:\r%1\r%2\rA "
                        "IMPRESSÃO AUTOMÁTICA FICA PARADA!!!")
             .arg(kPath, kWhy)},
        {"no printer", "NENHUMA IMPRESSORA PADRÃO\r FOI ENCONTRADA NESTE\r COMPUTADOR!!!"},
        {"printer refused", printFailed},
        {"printer page", QStringLiteral("A IMPRESSORA %1\r RECUSOU UMA NOVA PÁGINA!!!").arg(kPrinter)},
        {"printer silent", pos::printerSilentMessage(kId)},
        {"settings unread",
         QStringLiteral("NÃO FOI POSSÍVEL LER O ARQUIVO\r DE CONFIGURAÇÕES:\r%1\rO PROGRAMA "
                        "SEGUE COM OS\r VALORES PADRÃO!!!")
             .arg(kPath)},
        {"settings unwritten", QStringLiteral("NÃO FOI POSSÍVEL GRAVAR O ARQUIVO\r DE CONFIGURAÇÕES:\r%1\rO "
                                              "PROGRAMA SEGUE COM OS\r VALORES CORRIGIDOS!!!")
                                   .arg(kPath)},
        {"settings dialog",
         QStringLiteral("NÃO FOI POSSÍVEL GRAVAR O ARQUIVO\r DE CONFIGURAÇÕES:\r%1!!!").arg(kPath)},
        {"schema",
         QStringLiteral("O BANCO DE DADOS NÃO ACEITOU CRIAR\rO QUE FALTA NAS TABELAS DO\rVELCARION "
                        "ZORU: ZORU_PDV_ENVIOS.ESTACAO, ZORU_IMPRESSOES, ZORU_ESTACOES, "
                        "ZORU_CANCELAMENTOS, ZORU_ABERTURAS\r(%1)\rOS ENVIOS AO PDV SEGUEM COM\rO QUE O "
                        "BANCO TEM!!!")
             .arg(kDbError)},
        {"late cancel, sent", lateCancellation(true, true)},
        {"late cancel, printed", lateCancellation(false, true)},
        {"late cancel, printed that day", lateCancellation(false, false)},
        {"pending, all kinds",
         QStringList{
             QStringLiteral("GUARDADO(S) NESTA ESTAÇÃO E GRAVADO(S)\rAGORA NO PDV: Nº %1, Nº %1.").arg(kId),
             QStringLiteral("A ZORU NÃO TIROU DA LISTA: Nº %1.\rNADA FOI GRAVADO NO PDV;\rELE(S) "
                            "CONTINUA(M) NA LISTA DA ZORU!!!")
                 .arg(kId),
             QStringLiteral("UM ARQUIVO DE PEDIDO GUARDADO NÃO PODE\rSER LIDO AGORA (FICA ONDE ESTÁ):\r%1")
                 .arg(kPath),
             QStringLiteral("2 PEDIDO(S) AGUARDANDO GRAVAÇÃO NO PDV NESTA ESTAÇÃO:"),
             QStringLiteral("Nº %1: %2").arg(kId, hubFailure()),
             QStringLiteral("Nº %1: AGUARDA A PRÓXIMA ATUALIZAÇÃO.").arg(kId),
             QStringLiteral("NOVA TENTATIVA A CADA ATUALIZAÇÃO DA LISTA!!!")}
             .join(QLatin1Char('\r'))},
        {"pending, no database",
         QStringLiteral(
             "1 PEDIDO(S) AGUARDANDO GRAVAÇÃO NO PDV NESTA ESTAÇÃO:\r%1\r%2\rNOVA TENTATIVA A CADA "
             "ATUALIZAÇÃO DA LISTA!!!")
             .arg(journalFailure(), kDbError)},
        {"station in a folder lock",
         QStringLiteral("ESTA PASTA ESTÁ EM USO PELO VELCARION ZORU\rDA ESTAÇÃO %1 "
                        "(PROCESSO 4294967295).\rSE ELE NÃO ESTÁ MAIS ABERTO LÁ,\r"
                        "APAGUE O ARQUIVO:\r%2\rE ABRA O PROGRAMA NOVAMENTE!!!")
             .arg(kStation, kPath)},
        // A URL with no break at all, as long as a pasted one can be.
        {"unbroken URL", QStringLiteral("URL: https://") + QString(300, QLatin1Char('w'))},
    };
}

// Where each line of the label is drawn: centred in the label, one below the other.
std::vector<QRect> lineBoxes(const QLabel& label)
{
    // The label's present font, which the fitting may have made smaller; boxes taken before
    // setMessage would describe the wrong size.
    const QFontMetrics fm(label.font());
    // Splitting at "\n" alone is enough, since the label's text no longer holds the "\r" of the
    // message.
    const QStringList lines = label.text().split(QLatin1Char('\n'));
    // Just the top of this block is used. With the text centred vertically, it tells where the
    // first line starts, and the lines below follow from the line spacing.
    const QRect block = fm.boundingRect(label.contentsRect(), Qt::AlignCenter, label.text());
    std::vector<QRect> boxes;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        while (line.endsWith(QLatin1Char(' '))) // a blank at the end of a line is not drawn
            line.chop(1);
        const int w = fm.horizontalAdvance(line);
        // A line of 300 pixels in a label of 400 starts at 50. One of 420 would start at -10, so a
        // line that is too wide sticks out on both sides of the label and is not hidden by
        // clamping.
        const QRect inLabel((label.width() - w) / 2, block.top() + i * fm.lineSpacing(), w, fm.height());
        // Moved from the label's own coordinates to those of the dialog, where the triangles, the
        // title and the button have their geometry; without this the intersections would mean
        // nothing.
        boxes.push_back(inLabel.translated(label.pos()));
    }
    return boxes;
}

using AttentionFitTest = AppFixture;

// One dialog serves all the messages in turn, so this also shows that the size and font chosen for
// a long message do not stick to the next one.
TEST_F(AttentionFitTest, EveryLineOfEveryMessageIsClearOfThePicturesTheTitleAndTheButton)
{
    create();
    frmATENCAO->show();
    QLabel* label = frmATENCAO->lb_AtencaoMessagem;
    for (const Message& m : programMessages()) {
        SCOPED_TRACE(m.where);
        frmATENCAO->setMessage(m.text);
        // The dialog stays visible through the loop, so its show handler is called by hand for
        // every message. The checks below then see the layout as it is after both steps.
        frmATENCAO->FormShow();
        // 16 pixels is the floor for the font, however long the message is.
        EXPECT_GE(label->font().pixelSize(), 16);
        // The design's size, unless even the smallest size leaves too many lines for it: then
        // taller, never wider.
        EXPECT_EQ(frmATENCAO->width(), 596);
        // From 17 pixels up the height has to be the design's 433. At 16 the dialog may have
        // grown, so its height is left open and the containment checks below decide.
        if (label->font().pixelSize() > 16)
            EXPECT_EQ(frmATENCAO->height(), 433);
        // A margin of 15 pixels on each side: at the design size of 596 x 433 this leaves 566 x
        // 403, starting at (15, 15). It is taken from the present size, so it grows with the
        // dialog.
        const QRect inside = frmATENCAO->rect().adjusted(15, 15, -15, -15);
        // Read again for each message, because a taller dialog may have its button in another
        // place.
        const std::pair<const char*, QRect> pictures[] = {
            {"left triangle", frmATENCAO->img_AtencaoEsquerda->geometry()},
            {"right triangle", frmATENCAO->img_AtencaoDireita->geometry()},
            {"title", frmATENCAO->lb_AtencaoTitulo->geometry()},
            {"OK button", frmATENCAO->Image3->geometry()},
        };
        // The label as a whole has to stay in the room the dialog reserves for it; the lines are
        // checked one by one below, since a label can be in place while a line in it is too wide.
        EXPECT_TRUE(frmATENCAO->messageRoom().contains(label->geometry()))
            << "label at " << label->x() << "," << label->y() << " " << label->width() << "x"
            << label->height();
        const QStringList lines = label->text().split(QLatin1Char('\n'));
        const std::vector<QRect> boxes = lineBoxes(*label);
        // Lines and boxes come from splitting the same text at the same character, so index i
        // means the same line in both.
        for (size_t i = 0; i < boxes.size(); ++i) {
            const QRect& box = boxes[i];
            const std::string line = lines[int(i)].toStdString();
            // Not cut: within the label's own width and within the frame.
            EXPECT_LE(box.width(), label->width()) << line;
            EXPECT_TRUE(inside.contains(box)) << line;
            // One shared pixel is enough to fail; a line that ends right beside a picture without
            // covering it passes.
            for (const auto& [name, picture] : pictures)
                EXPECT_FALSE(box.intersects(picture)) << line << " meets the " << name;
        }
        // Nothing is lost: the text shown is the message, with line breaks added at most.
        QString shown = label->text();
        // A copy, because remove changes the string in place and the message itself is const.
        // Blanks are dropped on both sides along with the line ends, since a break may stand where
        // a blank was; the remaining characters must match in order.
        QString given = m.text;
        given.remove('\r').remove('\n').remove(' ');
        EXPECT_EQ(shown.remove('\n').remove(' '), given);
    }
    // The next short message brings the design's size back.
    frmATENCAO->setMessage(QStringLiteral("SELECIONE UM PEDIDO PRIMEIRO\r\n PARA SER FATURADO!!!"));
    // Checked right after setMessage, without the show handler: setting a short text has to
    // restore the size by itself, even after the 300 unbroken letters that end the list.
    EXPECT_EQ(frmATENCAO->size(), QSize(596, 433));
    // The button is centred, since 230 + 136 / 2 is 298, half of 596, and it ends at 413, 20
    // pixels above the lower edge.
    EXPECT_EQ(frmATENCAO->Image3->geometry(), QRect(230, 359, 136, 54));
    frmATENCAO->hide();
}

// The counterpart of the test above: a text that needs no fitting must come through with the
// design's font and its own two lines.
TEST_F(AttentionFitTest, AMessageThatFitsKeepsTheDesignSizeAndLines)
{
    create();
    frmATENCAO->setMessage("O PEDIDO FOI ENVIADO PARA O PDV\r\n FATURE O PEDIDO NO DIZIVEZO!!!");
    frmATENCAO->show();
    QLabel* label = frmATENCAO->lb_AtencaoMessagem;
    EXPECT_EQ(label->font().pixelSize(), 29);
    // The pair "\r\n" becomes one line break and not two, and the blank that starts the second
    // line is kept.
    EXPECT_EQ(label->text(), "O PEDIDO FOI ENVIADO PARA O PDV\n FATURE O PEDIDO NO DIZIVEZO!!!");
    // Centred on the window, as designed, when the centre keeps it clear of the pictures.
    const QSize outer = frmATENCAO->frameGeometry().size();
    // The centre meant here is that of the outer frame, window borders included where the platform
    // draws them. One pixel of tolerance covers the rounding when a width or height is odd.
    EXPECT_NEAR(label->x() + label->width() / 2.0, outer.width() / 2.0, 1.0);
    EXPECT_NEAR(label->y() + label->height() / 2.0, outer.height() / 2.0, 1.0);
    frmATENCAO->hide();
}

TEST(MessageFit, ShrinksAWideLineBeforeBreakingItAndBreaksOnlyAtTheFloor)
{
    // The platform may put another font in place of Arial, so widths are measured and not written
    // down as numbers.
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(29);
    const QSize box(300, 200);
    const int wideAt29 = QFontMetrics(font).horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRS"));
    // The precondition of the first case: if the text already fitted at 29 pixels, nothing would
    // have to shrink and the checks below would prove nothing.
    ASSERT_GT(wideAt29, box.width());

    // A little too wide: smaller, one line still.
    const FittedMessage shrunk = fitMessage(QStringLiteral("ABCDEFGHIJKLMNOPQRS"), font, box, 18);
    // The text has no blank to break at, so the size must give way: the result lies between 18 and
    // 28 pixels and the 19 letters stay on one line.
    EXPECT_LT(shrunk.pixelSize, 29);
    EXPECT_GE(shrunk.pixelSize, 18);
    EXPECT_EQ(shrunk.text, "ABCDEFGHIJKLMNOPQRS");

    // Far too wide: broken at blanks, and a word wider than a line between characters.
    const QString words = QStringLiteral("PALAVRA ") + QString(80, QLatin1Char('X')) + QStringLiteral(" FIM");
    const FittedMessage broken = fitMessage(words, font, box, 18);
    QFont at = font;
    // Measured at the size that was chosen; at the 29 pixels of the starting font, lines that do
    // fit could look too wide.
    at.setPixelSize(broken.pixelSize);
    const QFontMetrics fm(at);
    const QStringList lines = broken.text.split('\n');
    // At least the first word and two pieces of the long one.
    EXPECT_GE(lines.size(), 3);
    // The long word starts on a line of its own and does not fill up the rest of the first one.
    EXPECT_EQ(lines.first(), "PALAVRA");
    // The last word may share its line with the tail of the long one, so just the end of the line
    // is compared.
    EXPECT_TRUE(lines.last().endsWith("FIM"));
    for (const QString& l : lines)
        EXPECT_LE(fm.horizontalAdvance(l), box.width()) << l.toStdString();
    // Joining with blanks also puts some inside the broken word, so blanks are removed on both
    // sides before comparing. What is left shows that no letter was lost, doubled or moved.
    EXPECT_EQ(broken.text.split('\n').join(' ').remove(' '), QString(words).remove(' '));
}

} // namespace
