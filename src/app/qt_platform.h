#pragma once

#include "common/platform.h"

#include <QHash>
#include <QString>
#include <memory>

class QSoundEffect;

// The platform facade on Qt: QSoundEffect, a TCP connection attempt, QMessageBox, QPrinter.
class QtPlatform : public Platform {
public:
    QtPlatform();
    ~QtPlatform() override;
    void playSound(const QString& fileName) override;
    bool isConnected(const QString& address) override;
    void messageBox(const QString& text) override;
    void printLines(const QStringList& lines) override;
    void setBusy(bool busy) override;

private:
    // One effect: a sound started later replaces one still playing.
    std::unique_ptr<QSoundEffect> m_sound;
    // Where each sound was last found (empty: nowhere), as the log last told it.
    QHash<QString, QString> m_soundsLogged;
};
