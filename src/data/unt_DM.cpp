#include "data/unt_DM.h"

#include "common/errors.h"
#include "common/ini.h"
#include "common/paths.h"
#include "common/platform.h"
#include "data/db_health.h"
#include "data/fb_library.h"

Tdm_Velcarion_Zoru* dm_Velcarion_Zoru = nullptr;

namespace dm {

namespace {

QString readSetting(const char* key, const char* defaultValue)
{
    IniFile ini(settingsFilePath());
    ini.load();
    return ini.read(QStringLiteral("banco"), QLatin1String(key), QLatin1String(defaultValue));
}

} // namespace

QString SenhaBanco()
{
    return readSetting("senha", "plovendri");
}

QString SenhaBancoReserva()
{
    return readSetting("senhareserva", "wimbex");
}

} // namespace dm

namespace {

void setParams(FbConnection& c, const QString& servidor, const QString& caminho, const QString& senha)
{
    c.params().clear();
    c.params() << QStringLiteral("DriverID=FB") << QStringLiteral("Protocol=TCPIP")
               << QStringLiteral("Server=") + servidor << QStringLiteral("DataBase=") + caminho
               << QStringLiteral("User_Name=SYSDBA") << QStringLiteral("Password=") + senha
               << QStringLiteral("CharSet=ISO8859_1");
}

bool tryOpen(FbConnection& c, QString& failure)
{
    try {
        c.open();
        return true;
    } catch (const ZoruError& e) {
        failure = e.text();
        return false;
    }
}

} // namespace

bool dm::openSuiteDatabase(FbConnection& c, OpenFor who)
{
    // Without the client library no password can help and the server is not asked: known without
    // a probe. Work that runs by itself does not try the load again once it failed (the operator's
    // own operation does). A missing library says nothing of the server: its health is left alone.
    if (who == OpenFor::Background && !fbClientLastProblem().isEmpty())
        return false;
    if (!fbClientProblem().isEmpty())
        return false;
    DbHealth& health = DbHealth::instance();
    if (who == OpenFor::Background && !health.mayTry())
        return false;
    QString servidor;
    QString caminho;
    {
        IniFile ini(executableFolder() + QStringLiteral("quentar.ini"));
        ini.load();
        servidor =
            ini.read(QStringLiteral("Quentar"), QStringLiteral("Servidor"), QStringLiteral("localhost"));
        caminho = ini.read(QStringLiteral("Quentar"), QStringLiteral("Caminho"),
                           executableFolder() + QStringLiteral("QUENTAR.FDB"));
    }
    setParams(c, servidor, caminho, dm::SenhaBanco());
    QString failure;
    bool open = tryOpen(c, failure);
    if (!open) {
        // The first failure is not shown: the reserve password is tried at once.
        setParams(c, servidor, caminho, dm::SenhaBancoReserva());
        open = tryOpen(c, failure);
    }
    if (open)
        health.reportAnswered();
    else
        health.reportFailed(failure);
    return open;
}

Tdm_Velcarion_Zoru::Tdm_Velcarion_Zoru()
{
    DataModuleCreate();
}

Tdm_Velcarion_Zoru::~Tdm_Velcarion_Zoru()
{
    ConsultaBanco.reset();
    ConexaoBanco.reset();
}

void Tdm_Velcarion_Zoru::DataModuleCreate()
{
    ConexaoBanco = std::make_unique<FbConnection>();
}

void Tdm_Velcarion_Zoru::IniConn()
{
    // Without the client library no password can help: say what is missing instead.
    const QString missing = fbClientProblem();
    if (!missing.isEmpty()) {
        platform().messageBox(missing);
        return;
    }
    if (!openConnection())
        platform().messageBox(QString::fromUtf8(dm::kMensagemFalhaConexao));
}

bool Tdm_Velcarion_Zoru::openConnection(dm::OpenFor who)
{
    FbConnection& c = *ConexaoBanco;
    if (c.connected())
        c.close();
    if (!dm::openSuiteDatabase(c, who))
        return false;

    try {
        ConsultaBanco = std::make_unique<FbStatement>(c);
    } catch (...) {
    }
    return true;
}
