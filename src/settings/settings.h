#pragma once

#include <QString>

// Program-wide settings values: the repaired texts of the settings file's keys.
extern QString ConfigOrderList;
extern QString ConfigTimerApi;
extern QString ConfigHomolog;
extern QString ConfigKeyApi;
extern QString ConfigDetails;
extern QString ConfigUrl;
// Ours: the connectivity test's address and an extra CA certificate for the hub.
extern QString ConfigConexao;
extern QString ConfigCertificado;
// Ours: "1" prints each new pending order by itself ("autoimprimir").
extern QString ConfigAutoImprimir;
// Ours: this counter's name among the pharmacy's counters ("estacao"); the host name by default.
extern QString ConfigEstacao;
// Ours: minutes without a list from the hub before the alarm ("alertaoffline", 1..60), and minutes
// an order may wait before the popup says so ("alertaminutos", 1..120). Kept in the file only.
extern QString ConfigAlertaOffline;
extern QString ConfigAlertaMinutos;

// 1 production, 0 homologation; passed as `Return` of every hub operation.
extern int ModoProducao;

namespace settings {

inline constexpr const char* kSection = "zoruconfig";
inline constexpr const char* kUrlProducao = ZORU_URL_PRODUCAO;
inline constexpr const char* kUrlHomologacao = ZORU_URL_HOMOLOGACAO;
inline constexpr const char* kConexaoPadrao = ZORU_CONEXAO_PADRAO;
// The shipped staging access key, written only when the settings dialog creates the file.
inline constexpr const char* kChaveHomologacaoPadrao = "Qm7TpLw2ZxR4hVc8NbYs";
// A counter's name is kept to this many characters (the width of its column in the database).
inline constexpr int kEstacaoMax = 30;

// The counter's name as stored: trimmed and cut to kEstacaoMax; an empty one becomes the host name
// (or "ESTAÇÃO" on a machine without one).
QString repairedEstacao(const QString& value);

// What the start-up reading managed.
struct StartupLoad {
    bool read = true;    // false: the file is there but could not be read
    bool written = true; // false: the repairs could not be written back
    explicit operator bool() const { return read && written; }
};

// Reads the settings file at start-up: creates it with the main window's defaults when missing,
// reads and repairs the six keys into the Config* values and writes repairs back. A missing or
// non-numeric "orderlist" or "timerapi" gets its default. A file that is there but cannot be read
// is never written over: the defaults are in force, in memory only. The repaired values are in
// force whatever could be written.
StartupLoad loadAtStartup();

// What the settings dialog shows and edits.
struct DialogValues {
    QString fila;           // spEDT_Fila text
    QString intervalo;      // spEDT_Intervalo text
    int homologIndex;       // cbHomologacao selected index (-1: typed text matches no item)
    QString chave;          // edtChaveAPI text
    int detailsIndex;       // cbExibeDetalhesPedidos selected index
    QString url;            // edtURLApi text
    int autoPrintIndex = 0; // cbImprimirAutomaticamente selected index
};

DialogValues currentValues();

// The dialog's close: takes the values into the Config* values, repairs them (the repaired values
// are written back into `v` for the controls), writes all six keys and applies them live.
// Throws ConversionError when a count field is not a whole number (what was written before stays).
// Returns false when the file could not be written, or could not be read (then it is left alone).
bool saveFromDialog(DialogValues& v);

// Settings values into the hub client state.
void deriveHubState();

} // namespace settings
