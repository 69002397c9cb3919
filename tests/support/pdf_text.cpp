/*
 * Finds the PDFs that appeared in a folder after a PdfFolder was made, turns them into text with
 * pdftotext and picks those holding a marker. waitForPdfWith repeats that search until one turns
 * up or time runs out.
 */
#include "support/pdf_text.h"

#include "support/condition_wait.h"

#include <QDir>
#include <QProcess>

PdfFolder::PdfFolder(QString folder) : m_folder(std::move(folder))
{
    for (const QString& f : QDir(m_folder).entryList({QStringLiteral("*.pdf")}, QDir::Files))
        m_before << f;
}

QStringList PdfFolder::newTextsWith(const QString& marker) const
{
    QStringList out;
    // Sorted by time, newest first, so waitForPdfWith returns the latest match.
    for (const QString& name : QDir(m_folder).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time)) {
        if (m_before.contains(name))
            continue;
        QString text = m_read.value(name);
        // Empty means the file has no stored text yet, so it is converted now.
        if (text.isEmpty()) {
            QProcess p;
            p.start(QStringLiteral("pdftotext"),
                    {QStringLiteral("-layout"), QDir(m_folder).filePath(name), QStringLiteral("-")});
            p.waitForFinished(10000);
            text = QString::fromUtf8(p.readAllStandardOutput());
            // A file still being written reads as nothing, or cut: read it again next time.
            if (p.exitCode() == 0 && text.contains(QLatin1Char('\f')))
                m_read.insert(name, text);
        }
        if (text.contains(marker))
            out << text;
    }
    return out;
}

QString waitForPdfWith(const PdfFolder& folder, const QString& marker, int timeoutMs)
{
    QString text;
    waitUntil(
        [&] {
            const QStringList texts = folder.newTextsWith(marker);
            // value(0) gives an empty string for an empty list, which is what a time-out returns.
            text = texts.value(0);
            return !texts.isEmpty();
        },
        timeoutMs);
    return text;
}
