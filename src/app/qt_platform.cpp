#include "app/qt_platform.h"

#include "common/diag_log.h"
#include "common/errors.h"
#include "common/net.h"
#include "common/paths.h"
#include "common/text.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSoundEffect>
#include <cstdio>

namespace {
constexpr int kConnectTimeoutMs = 5000;
}

QtPlatform::QtPlatform() = default;
QtPlatform::~QtPlatform() = default;

void QtPlatform::playSound(const QString& fileName)
{
    const QString path = soundFilePath(fileName);
    // Once per sound and place, so the log tells a silent counter's cause without a line a minute.
    if (!m_soundsLogged.contains(fileName) || m_soundsLogged.value(fileName) != path) {
        m_soundsLogged.insert(fileName, path);
        diaglog::write(QStringLiteral("som"),
                       path.isEmpty()
                           ? QStringLiteral("%1 não encontrado na pasta atual (%2) nem na do programa (%3)")
                                 .arg(fileName, QDir::toNativeSeparators(QDir::currentPath()),
                                      QDir::toNativeSeparators(executableFolder()))
                           : QStringLiteral("%1 tocado de %2").arg(fileName, QDir::toNativeSeparators(path)));
    }
    if (path.isEmpty())
        return;
    if (!m_sound)
        m_sound = std::make_unique<QSoundEffect>();
    m_sound->stop();
    m_sound->setSource(QUrl::fromLocalFile(path));
    m_sound->play();
}

bool QtPlatform::isConnected(const QString& address)
{
    return tcpReachable(address, 80, kConnectTimeoutMs);
}

void QtPlatform::messageBox(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), displayLines(text),
                    QMessageBox::Ok);
    // The text may carry the database's or the hub's words: shown as written, never as markup.
    box.setTextFormat(Qt::PlainText);
#ifdef ZORU_AUTOMATION
    // Test builds: a box shown before the automation socket exists is told on the error stream.
    if (qEnvironmentVariableIsSet("ZORU_AUTOMATION_SOCKET"))
        std::fprintf(stderr, "MESSAGEBOX:%s\n", text.toUtf8().constData());
#endif
    box.exec();
}

void QtPlatform::printLines(const QStringList& lines)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        throw PrintError(QStringLiteral("NENHUMA IMPRESSORA PADRÃO\r FOI ENCONTRADA NESTE\r COMPUTADOR!!!"));
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Pedido Zoru"));
    QPainter painter;
    if (!painter.begin(&printer))
        throw PrintError(
            QStringLiteral("NÃO FOI POSSÍVEL IMPRIMIR\r NA IMPRESSORA %1!!!").arg(info.printerName()));
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(10);
    painter.setFont(font);
    const QFontMetrics metrics = painter.fontMetrics();
    const int lineHeight = metrics.lineSpacing();
    const int pageHeight = painter.viewport().height();
    // Baseline of the next line; a line whose descent would cross the page's foot starts a page.
    int y = metrics.ascent();
    for (const QString& line : lines) {
        if (y + metrics.descent() > pageHeight && y > metrics.ascent()) {
            if (!printer.newPage()) {
                painter.end();
                throw PrintError(
                    QStringLiteral("A IMPRESSORA %1\r RECUSOU UMA NOVA PÁGINA!!!").arg(info.printerName()));
            }
            y = metrics.ascent();
        }
        painter.drawText(0, y, line);
        y += lineHeight;
    }
    // Ending the painter ends the job and hands it to the printer.
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        throw PrintError(
            QStringLiteral("NÃO FOI POSSÍVEL IMPRIMIR\r NA IMPRESSORA %1!!!").arg(info.printerName()));
}

void QtPlatform::setBusy(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}
