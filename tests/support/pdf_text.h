#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

// The printer's output folder (a cups-pdf printer in the tests), read back as text. Another
// test's job may land at the same time: each test marks its printouts and looks for its marker.
class PdfFolder {
public:
    // Notes the PDFs already there; only later ones count.
    explicit PdfFolder(QString folder);

    // The text (pdftotext -layout) of every new PDF that holds the marker, as of now.
    QStringList newTextsWith(const QString& marker) const;

private:
    QString m_folder;
    QSet<QString> m_before;
    mutable QHash<QString, QString> m_read; // complete files already read, by name
};

// Waits up to `timeoutMs` for a new PDF holding the marker and returns its text (empty on time-out).
QString waitForPdfWith(const PdfFolder& folder, const QString& marker, int timeoutMs);
