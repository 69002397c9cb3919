#include "settings/settings.h"

#include "common/errors.h"
#include "common/ini.h"
#include "common/paths.h"
#include "hub/hub_state.h"

#include <QSysInfo>

QString ConfigOrderList;
QString ConfigTimerApi;
QString ConfigHomolog;
QString ConfigKeyApi;
QString ConfigDetails;
QString ConfigUrl;
QString ConfigConexao;
QString ConfigCertificado;
QString ConfigAutoImprimir;
QString ConfigEstacao;
QString ConfigAlertaOffline;
QString ConfigAlertaMinutos;
int ModoProducao = 0;

namespace settings {
namespace {

const QString S = QString::fromLatin1(kSection);

void writeDefaults(IniFile& ini, const QString& key, const QString& url)
{
    ini.write(S, QStringLiteral("orderlist"), QStringLiteral("20"));
    ini.write(S, QStringLiteral("timerapi"), QStringLiteral("35"));
    ini.write(S, QStringLiteral("homolog"), QStringLiteral("1"));
    ini.write(S, QStringLiteral("keyapi"), key);
    ini.write(S, QStringLiteral("details"), QStringLiteral("0"));
    ini.write(S, QStringLiteral("url"), url);
}

// Clamps a whole number into [low, high], writing the repair back as the settings routines do.
QString clampInto(IniFile& ini, const QString& key, long long value, int low, int high)
{
    if (value < low) {
        value = low;
        ini.write(S, key, QString::number(value));
    }
    if (value > high) {
        value = high;
        ini.write(S, key, QString::number(value));
    }
    return QString::number(value);
}

// "1" stays "1"; anything else becomes "0", written back.
QString normaliseFlag(IniFile& ini, const QString& key, const QString& value)
{
    if (value == QLatin1String("1"))
        return value;
    ini.write(S, key, QStringLiteral("0"));
    return QStringLiteral("0");
}

long long toWholeNumber(const QString& text, bool* ok)
{
    return text.trimmed().toLongLong(ok);
}

} // namespace

QString repairedEstacao(const QString& value)
{
    QString name = value.trimmed();
    if (name.isEmpty())
        name = QSysInfo::machineHostName().trimmed();
    if (name.isEmpty())
        name = QStringLiteral("ESTAÇÃO");
    return name.left(kEstacaoMax).trimmed();
}

StartupLoad loadAtStartup()
{
    IniFile ini(settingsFilePath());
    // Unreadable: the defaults, as for a missing file, but nothing is written over it.
    const bool readable = ini.load();
    bool dirty = false;
    if (!readable || !ini.exists()) {
        writeDefaults(ini, QString(), QString::fromLatin1(kUrlProducao));
        dirty = true;
    }

    auto readNumber = [&](const char* key, const QString& current, int fallback, int low, int high) {
        const QString k = QString::fromLatin1(key);
        const QString text = ini.read(S, k, current);
        bool ok = false;
        long long v = toWholeNumber(text, &ok);
        if (!ok) {
            // A missing or garbled count would stop the program; take the default instead.
            v = fallback;
            ini.write(S, k, QString::number(v));
        }
        const QString repaired = clampInto(ini, k, v, low, high);
        dirty = dirty || !ok || repaired != text;
        return repaired;
    };
    ConfigOrderList = readNumber("orderlist", ConfigOrderList, 20, 1, 20);
    ConfigTimerApi = readNumber("timerapi", ConfigTimerApi, 35, 35, 1800);

    const QString homolog = ini.read(S, QStringLiteral("homolog"), ConfigHomolog);
    ConfigHomolog = normaliseFlag(ini, QStringLiteral("homolog"), homolog);
    const QString details = ini.read(S, QStringLiteral("details"), ConfigDetails);
    ConfigDetails = normaliseFlag(ini, QStringLiteral("details"), details);
    const QString autoPrint = ini.read(S, QStringLiteral("autoimprimir"), ConfigAutoImprimir);
    ConfigAutoImprimir = normaliseFlag(ini, QStringLiteral("autoimprimir"), autoPrint);
    dirty = dirty || homolog != ConfigHomolog || details != ConfigDetails || autoPrint != ConfigAutoImprimir;
    ConfigAlertaOffline = readNumber("alertaoffline", ConfigAlertaOffline, 5, 1, 60);
    ConfigAlertaMinutos = readNumber("alertaminutos", ConfigAlertaMinutos, 10, 1, 120);

    ConfigKeyApi = ini.read(S, QStringLiteral("keyapi"), ConfigKeyApi);
    ConfigUrl = ini.read(S, QStringLiteral("url"), ConfigUrl);
    const QString estacao = ini.read(S, QStringLiteral("estacao"));
    ConfigEstacao = repairedEstacao(estacao);
    if (ConfigEstacao != estacao) {
        ini.write(S, QStringLiteral("estacao"), ConfigEstacao);
        dirty = true;
    }
    ConfigConexao = ini.read(S, QStringLiteral("conexao"), QString::fromLatin1(kConexaoPadrao));
    ConfigCertificado = ini.read(S, QStringLiteral("certificado"));

    if (!readable)
        return {false, true};
    return {true, !dirty || ini.save()};
}

DialogValues currentValues()
{
    return {ConfigOrderList,
            ConfigTimerApi,
            ConfigHomolog == QLatin1String("1") ? 1 : 0,
            ConfigKeyApi,
            ConfigDetails == QLatin1String("1") ? 1 : 0,
            ConfigUrl,
            ConfigAutoImprimir == QLatin1String("1") ? 1 : 0};
}

bool saveFromDialog(DialogValues& v)
{
    IniFile ini(settingsFilePath());
    // A file that could not be read is never written over: the values apply in memory only.
    const bool readable = ini.load();
    if (readable && !ini.exists()) {
        writeDefaults(ini, QString::fromLatin1(kChaveHomologacaoPadrao),
                      QString::fromLatin1(kUrlHomologacao));
        ini.save();
    }

    ConfigOrderList = v.fila;
    ConfigTimerApi = v.intervalo;
    ConfigHomolog = QString::number(v.homologIndex);
    ConfigKeyApi = v.chave;
    ConfigDetails = QString::number(v.detailsIndex);
    ConfigUrl = v.url;
    ConfigAutoImprimir = QString::number(v.autoPrintIndex);

    auto number = [&](const QString& text) {
        bool ok = false;
        const long long n = toWholeNumber(text, &ok);
        if (!ok) {
            if (readable)
                ini.save();
            throw ConversionError(QStringLiteral("'%1' não é um número inteiro válido.").arg(text));
        }
        return n;
    };
    ConfigOrderList = v.fila = clampInto(ini, QStringLiteral("orderlist"), number(v.fila), 1, 20);
    ConfigTimerApi = v.intervalo = clampInto(ini, QStringLiteral("timerapi"), number(v.intervalo), 35, 1800);
    ConfigHomolog = normaliseFlag(ini, QStringLiteral("homolog"), ConfigHomolog);
    v.homologIndex = ConfigHomolog.toInt();
    ConfigDetails = normaliseFlag(ini, QStringLiteral("details"), ConfigDetails);
    v.detailsIndex = ConfigDetails.toInt();
    ConfigAutoImprimir = normaliseFlag(ini, QStringLiteral("autoimprimir"), ConfigAutoImprimir);
    v.autoPrintIndex = ConfigAutoImprimir.toInt();

    ini.write(S, QStringLiteral("orderlist"), ConfigOrderList);
    ini.write(S, QStringLiteral("timerapi"), ConfigTimerApi);
    ini.write(S, QStringLiteral("homolog"), ConfigHomolog);
    ini.write(S, QStringLiteral("keyapi"), ConfigKeyApi);
    ini.write(S, QStringLiteral("details"), ConfigDetails);
    ini.write(S, QStringLiteral("url"), ConfigUrl);
    ini.write(S, QStringLiteral("autoimprimir"), ConfigAutoImprimir);
    const bool saved = readable && ini.save();

    LimiteFeed = ConfigOrderList;
    deriveHubState();
    return saved;
}

void deriveHubState()
{
    ModoProducao = ConfigHomolog != QLatin1String("1") ? 1 : 0;
    UrlHomologacao = ConfigUrl;
    UrlProducao = ConfigUrl;
    ChaveHomologacao = ConfigKeyApi;
    ChaveProducao = ConfigKeyApi;
    CertificadoExtra = ConfigCertificado;
}

} // namespace settings
