// Every message the program can show is read whole in the attention dialog: the label, as laid
// out, stays inside the frame, clear of the title and of the OK button.
#include "support/app_fixture.h"
#include "widgets/message_fit.h"
#include "widgets/unt_ATENCAO.h"

#include <QFontMetrics>
#include <QLabel>

namespace {

// The longest values the program puts into its messages: the hub's ids are kept whole (no column
// cuts them), the hub's URL is taken as typed, paths are those of a deep Windows folder.
const QString kId = QStringLiteral("98765432109876543210");
const QString kUrl = QStringLiteral("https://homologacao-integracao.zoru-hub.exemplo.com.br:8443/api/"
                                    "zoru/v2/orders/feed/commit?limit=20&integration=pdv-loja-0123456789");
const QString kPath = QStringLiteral("C:\\Velcarion\\Lojas\\Farmacia Central Matriz\\Estacao Balcao "
                                     "03\\velcarion-zoru-pdv-diario\\98765432109876543210.json");
const QString kHubFailure = QStringLiteral("FALHA AO FALAR COM O ZORU: O SERVIDOR RESPONDEU COM O STATUS "
                                           "500.\rURL: %1")
                                .arg(kUrl);

const QStringList& programMessages()
{
    static const QStringList messages{
        // The design's own messages.
        "É NECESSÁRIO TER UMA\r CONEXÃO COM A INTERNET ATIVA\r E SEM BLOQUEIOS.\rREINICIE O APLICATIVO "
        "\rQUANDO ESTIVER CONECTADO!!!",
        "PARAMETROS INCORRETOS \rCHAVE DA API INVÁVLIDA,\r POR FAVOR VERIFIQUE\r NAS CONFIGURAÇÕES!!!",
        "SERVIDOR ZORU MOMENTANAMENTE\r FORA, VERIFIQUE OS PARAMETROS\r FECHE E ABRA NOVAMENTE\r MAIS "
        "TARDE!!!",
        "NÃO HÁ NOVOS PEDIDOS A \rSEREM EXIBIDOS NO SISTEMA,\rAGUARDE O ALERTA DE\r NOVOS PEDIDOS!!!",
        "CHAVE OU URL DA API INCORRETOS!!!\rCORRIJA EM \"CONFIGURAÇÕES\",\rDEPOIS REINICIE O APLICATIVO!!!",
        "SERVIDOR DA ZORU\r NÃO ESTÃ FUNCIOANDO NO MOMENTO\r RENICIE O APLICATIVO.\r E TENTE FATURAR O "
        "PEDIDO \rMAIS TARDE!",
        "Pedido não pode ser \r\nenviado para o DizivEZO, \r\npois o status atual é:\r\nCancelamento "
        "solicitado",
        // The program's own, with the longest values they carry.
        QStringLiteral("O PEDIDO Nº %1 PODE TER SAÍDO DA LISTA DA ZORU,\rMAS AINDA NÃO FOI GRAVADO NO "
                       "PDV:\r%2\rELE FICOU GUARDADO NESTA ESTAÇÃO E SERÁ\rGRAVADO NO PDV AUTOMATICAMENTE!!!")
            .arg(kId, kHubFailure),
        QStringLiteral("O PEDIDO Nº %1 ESTÁ SENDO ENVIADO PARA O PDV\rPOR OUTRA ESTAÇÃO NESTE "
                       "MOMENTO.\rAGUARDE E CONFIRA A LISTA!!!")
            .arg(kId),
        kHubFailure + QStringLiteral("\rO PEDIDO NÃO FOI ENVIADO E CONTINUA NA LISTA DA ZORU!!!"),
        QStringLiteral("NÚMERO DE PEDIDO INVÁLIDO: \"%1\".\rURL: %2").arg(kId, kUrl),
        QStringLiteral("A IMPRESSÃO AUTOMÁTICA DO PEDIDO Nº %1 FALHOU:\rNÃO FOI POSSÍVEL IMPRIMIR\r NA "
                       "IMPRESSORA Impressora-Balcao-Fiscal-Termica-03!!!\rELE SERÁ IMPRESSO NA PRÓXIMA "
                       "ATUALIZAÇÃO DA LISTA!!!")
            .arg(kId),
        QStringLiteral("NÃO FOI POSSÍVEL GRAVAR O ARQUIVO\r DE CONFIGURAÇÕES:\r%1\rO PROGRAMA SEGUE COM "
                       "OS\r VALORES CORRIGIDOS!!!")
            .arg(kPath),
        QStringLiteral("1 PEDIDO(S) AGUARDANDO GRAVAÇÃO NO PDV NESTA ESTAÇÃO:\rNÃO FOI POSSÍVEL GRAVAR O "
                       "PEDIDO GUARDADO EM:\r%1\r%2\rNOVA TENTATIVA A CADA ATUALIZAÇÃO DA LISTA!!!")
            .arg(kPath, kHubFailure),
        QStringLiteral("O PEDIDO Nº %1 FOI CANCELADO NA ZORU,\rMAS JÁ FOI ENVIADO PARA O PDV ÀS "
                       "23:59.\rCANCELE-O NO DIZIVEZO E NÃO ENTREGUE!!!")
            .arg(kId),
        QStringLiteral("O PEDIDO Nº %1 FOI CANCELADO NA ZORU,\rMAS JÁ FOI IMPRESSO ÀS 23:59.\rCANCELE-O "
                       "NO DIZIVEZO E NÃO ENTREGUE!!!")
            .arg(kId),
        // A URL with no break at all, as long as a pasted one can be.
        QStringLiteral("URL: https://") + QString(300, QLatin1Char('w')),
    };
    return messages;
}

using AttentionFitTest = AppFixture;

TEST_F(AttentionFitTest, EveryMessageIsLaidOutInsideTheFrameClearOfTitleAndButton)
{
    create();
    frmATENCAO->show();
    const QRect room = frmATENCAO->messageRoom();
    const QRect inside = frmATENCAO->rect().adjusted(15, 15, -15, -15);
    ASSERT_TRUE(inside.contains(room)) << "room is outside the frame";
    ASSERT_GT(room.top(), frmATENCAO->lb_AtencaoTitulo->geometry().bottom());
    ASSERT_LE(room.bottom(), frmATENCAO->Image3->y());
    QLabel* label = frmATENCAO->lb_AtencaoMessagem;
    for (const QString& message : programMessages()) {
        SCOPED_TRACE(message.toStdString());
        frmATENCAO->setMessage(message);
        frmATENCAO->FormShow();
        EXPECT_TRUE(room.contains(label->geometry())) << "label at " << label->x() << "," << label->y() << " "
                                                      << label->width() << "x" << label->height();
        // What the label lays out is no wider than itself: every line is seen whole.
        const QFontMetrics fm(label->font());
        for (QString line : label->text().split('\n')) {
            while (line.endsWith(' ')) // a blank at the end of a line is not drawn
                line.chop(1);
            EXPECT_LE(fm.horizontalAdvance(line), label->width()) << line.toStdString();
        }
        EXPECT_GE(label->font().pixelSize(), 16);
        // Nothing is lost: the text shown is the message, with line breaks added at most.
        QString shown = label->text();
        QString given = message;
        given.remove('\r').remove('\n').remove(' ');
        EXPECT_EQ(shown.remove('\n').remove(' '), given);
    }
    frmATENCAO->hide();
}

TEST_F(AttentionFitTest, AMessageThatFitsKeepsTheDesignSizeAndLines)
{
    create();
    frmATENCAO->setMessage("O PEDIDO FOI ENVIADO PARA O PDV\r\n FATURE O PEDIDO NO DIZIVEZO!!!");
    frmATENCAO->show();
    QLabel* label = frmATENCAO->lb_AtencaoMessagem;
    EXPECT_EQ(label->font().pixelSize(), 29);
    EXPECT_EQ(label->text(), "O PEDIDO FOI ENVIADO PARA O PDV\n FATURE O PEDIDO NO DIZIVEZO!!!");
    frmATENCAO->hide();
}

TEST(MessageFit, ShrinksAWideLineBeforeBreakingItAndBreaksOnlyAtTheFloor)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(29);
    const QSize box(300, 200);
    const int wideAt29 = QFontMetrics(font).horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRS"));
    ASSERT_GT(wideAt29, box.width());

    // A little too wide: smaller, one line still.
    const FittedMessage shrunk = fitMessage(QStringLiteral("ABCDEFGHIJKLMNOPQRS"), font, box, 18);
    EXPECT_LT(shrunk.pixelSize, 29);
    EXPECT_GE(shrunk.pixelSize, 18);
    EXPECT_EQ(shrunk.text, "ABCDEFGHIJKLMNOPQRS");

    // Far too wide: broken at blanks, and a word wider than a line between characters.
    const QString words = QStringLiteral("PALAVRA ") + QString(80, QLatin1Char('X')) + QStringLiteral(" FIM");
    const FittedMessage broken = fitMessage(words, font, box, 18);
    QFont at = font;
    at.setPixelSize(broken.pixelSize);
    const QFontMetrics fm(at);
    const QStringList lines = broken.text.split('\n');
    EXPECT_GE(lines.size(), 3);
    EXPECT_EQ(lines.first(), "PALAVRA");
    EXPECT_TRUE(lines.last().endsWith("FIM"));
    for (const QString& l : lines)
        EXPECT_LE(fm.horizontalAdvance(l), box.width()) << l.toStdString();
    EXPECT_EQ(broken.text.split('\n').join(' ').remove(' '), QString(words).remove(' '));
}

} // namespace
