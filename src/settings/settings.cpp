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
QString ConfigDetalhesMaxIdade;
int ModoProducao = 0;

namespace settings {
namespace {

const QString S = QString::fromLatin1(kSection);

using enum Kind;

// The file's keys. The first six are the ones the file was designed with, in the order both sides
// create it; the rest are ours. A count's file limits may be wider than its dialog's: a "timerapi"
// from 901 to 1800 set in the file stays in force.
const Setting kSettings[] = {
    {"orderlist", &ConfigOrderList, Count, "20", nullptr, true, true, {1, 20}, {1, 20}},
    {"timerapi", &ConfigTimerApi, Count, "35", nullptr, true, true, {35, 1800}, {35, 900}},
    {"homolog", &ConfigHomolog, Flag, "1", nullptr, true, true, {}, {}},
    {"keyapi", &ConfigKeyApi, Text, "", kChaveHomologacaoPadrao, true, true, {}, {}},
    {"details", &ConfigDetails, Flag, "0", nullptr, true, true, {}, {}},
    {"url", &ConfigUrl, Text, kUrlProducao, kUrlHomologacao, true, true, {}, {}},
    {"autoimprimir", &ConfigAutoImprimir, Flag, "0", nullptr, false, true, {}, {}},
    {"alertaoffline", &ConfigAlertaOffline, Count, "5", nullptr, false, false, {1, 60}, {}},
    {"alertaminutos", &ConfigAlertaMinutos, Count, "10", nullptr, false, false, {1, 120}, {}},
    {"detalhesmaxidade", &ConfigDetalhesMaxIdade, Count, "10", nullptr, false, false, {0, 60}, {}},
    {"estacao", &ConfigEstacao, Station, nullptr, nullptr, false, false, {}, {}},
    {"conexao", &ConfigConexao, Optional, kConexaoPadrao, nullptr, false, false, {}, {}},
    {"certificado", &ConfigCertificado, Optional, "", nullptr, false, false, {}, {}},
};

QString keyOf(const Setting& s)
{
    return QString::fromLatin1(s.key);
}

// A new file holds the designed keys with the defaults of the side that creates it.
void writeNewFile(IniFile& ini, bool byDialog)
{
    for (const Setting& s : kSettings) {
        if (s.inNewFile)
            ini.write(S, keyOf(s),
                      QString::fromLatin1(byDialog && s.dialogDefault ? s.dialogDefault : s.defaultValue));
    }
}

// Clamps a whole number into the limits, writing the repair back as the settings routines do.
QString clampInto(IniFile& ini, const QString& key, long long value, Limits limits)
{
    if (value < limits.low) {
        value = limits.low;
        ini.write(S, key, QString::number(value));
    }
    if (value > limits.high) {
        value = limits.high;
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

// Reads one key into its value at start-up, repairing it; true when a repair was written.
bool loadOne(IniFile& ini, const Setting& s)
{
    const QString key = keyOf(s);
    QString& value = *s.value;
    switch (s.kind) {
    case Count: {
        const QString text = ini.read(S, key, value);
        bool ok = false;
        long long n = toWholeNumber(text, &ok);
        if (!ok) {
            // A missing or garbled count would stop the program; take the default instead.
            n = QByteArray(s.defaultValue).toLongLong();
            ini.write(S, key, QString::number(n));
        }
        value = clampInto(ini, key, n, s.file);
        return !ok || value != text;
    }
    case Flag: {
        const QString text = ini.read(S, key, value);
        value = normaliseFlag(ini, key, text);
        return value != text;
    }
    case Text:
        value = ini.read(S, key, value);
        return false;
    case Optional:
        value = ini.read(S, key, QString::fromLatin1(s.defaultValue));
        return false;
    case Station: {
        const QString text = ini.read(S, key);
        value = repairedEstacao(text);
        if (value == text)
            return false;
        ini.write(S, key, value);
        return true;
    }
    }
    return false;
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

std::span<const Setting> settingsTable()
{
    return kSettings;
}

const Setting& setting(const char* key)
{
    for (const Setting& s : kSettings) {
        if (qstrcmp(s.key, key) == 0)
            return s;
    }
    qFatal("settings: no key %s", key);
}

StartupLoad loadAtStartup()
{
    IniFile ini(settingsFilePath());
    // Unreadable: the defaults, as for a missing file, but nothing is written over it.
    const bool readable = ini.load();
    bool dirty = false;
    if (!readable || !ini.exists()) {
        writeNewFile(ini, false);
        dirty = true;
    }
    for (const Setting& s : kSettings)
        dirty = loadOne(ini, s) || dirty;

    if (!readable)
        return {false, true};
    return {true, !dirty || ini.save()};
}

DialogValues currentValues()
{
    return {.fila = ConfigOrderList,
            .intervalo = ConfigTimerApi,
            .homologIndex = ConfigHomolog == QLatin1String("1") ? 1 : 0,
            .chave = ConfigKeyApi,
            .detailsIndex = ConfigDetails == QLatin1String("1") ? 1 : 0,
            .url = ConfigUrl,
            .autoPrintIndex = ConfigAutoImprimir == QLatin1String("1") ? 1 : 0};
}

bool saveFromDialog(DialogValues& v)
{
    IniFile ini(settingsFilePath());
    // A file that could not be read is never written over: the values apply in memory only.
    const bool readable = ini.load();
    if (readable && !ini.exists()) {
        writeNewFile(ini, true);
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
    // The file's limits, not the spin edits': a typed interval up to 1800 stays.
    ConfigOrderList = v.fila =
        clampInto(ini, QStringLiteral("orderlist"), number(v.fila), setting("orderlist").file);
    ConfigTimerApi = v.intervalo =
        clampInto(ini, QStringLiteral("timerapi"), number(v.intervalo), setting("timerapi").file);
    ConfigHomolog = normaliseFlag(ini, QStringLiteral("homolog"), ConfigHomolog);
    v.homologIndex = ConfigHomolog.toInt();
    ConfigDetails = normaliseFlag(ini, QStringLiteral("details"), ConfigDetails);
    v.detailsIndex = ConfigDetails.toInt();
    ConfigAutoImprimir = normaliseFlag(ini, QStringLiteral("autoimprimir"), ConfigAutoImprimir);
    v.autoPrintIndex = ConfigAutoImprimir.toInt();

    // Every value the dialog edits, in the table's order, whatever the repairs wrote.
    for (const Setting& s : kSettings) {
        if (s.inDialog)
            ini.write(S, keyOf(s), *s.value);
    }
    const bool saved = readable && ini.save();

    LimiteFeed = ConfigOrderList;
    deriveHubState();
    return saved;
}

int pollIntervalSecs()
{
#ifdef ZORU_TEST_HOOKS
    bool ok = false;
    const int forTests = qEnvironmentVariableIntValue("ZORU_TEST_POLL_SECS", &ok);
    if (ok && forTests > 0)
        return forTests;
#endif
    return ConfigTimerApi.toInt();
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
