#pragma once

#include <QString>
#include <span>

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
// Ours: minutes an order's document read for the list is shown again without reading it anew
// while its feed entry stays the same ("detalhesmaxidade", 0..60; 0 reads every order at every
// refresh). Kept in the file only.
extern QString ConfigDetalhesMaxIdade;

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

// How a key of the file is read and repaired.
enum class Kind {
    Count,    // a whole number; out of its file limits it becomes the nearest one, missing or garbled
              // it becomes the default; the repair is written back
    Flag,     // "1" stays "1", anything else becomes "0", written back
    Text,     // taken as read; a missing key keeps the value in force
    Optional, // ours, taken as read; a missing key reads as the default and is not written
    Station,  // the counter's name: repairedEstacao, written back when it changed
};

struct Limits {
    int low = 0;
    int high = 0;
};

// One key of the [zoruconfig] section: the one place its default and its limits are written.
struct Setting {
    const char* key;
    QString* value; // the Config* value that holds it
    Kind kind;
    const char* defaultValue;  // the main window's default (null: the host name, for Station)
    const char* dialogDefault; // written instead when the settings dialog creates the file
    bool inNewFile;            // written when either side creates the file
    bool inDialog;             // edited in the settings dialog and written at each of its closes
    Limits file;               // Count: what the file may hold
    Limits dialog;             // Count in the dialog: its spin edit's range
};

// Every key, in the order the file is created, read and repaired.
std::span<const Setting> settingsTable();
// The entry of `key`; a key outside the table is a programming error (it aborts).
const Setting& setting(const char* key);

// What the start-up reading managed.
struct StartupLoad {
    bool read = true;    // false: the file is there but could not be read
    bool written = true; // false: the repairs could not be written back
    explicit operator bool() const { return read && written; }
};

// Reads the settings file at start-up: creates it with the main window's defaults when missing,
// reads and repairs every key of the table into its Config* value and writes repairs back. A
// missing or non-numeric count gets its default. A file that is there but cannot be read
// is never written over: the defaults are in force, in memory only. The repaired values are in
// force whatever could be written.
StartupLoad loadAtStartup();

// What the settings dialog shows and edits.
// Filled by field name ({.fila = ..., .intervalo = ...}): several fields share a type.
struct DialogValues {
    QString fila;           // spEDT_Fila text
    QString intervalo;      // spEDT_Intervalo text
    int homologIndex = 0;   // cbHomologacao selected index (-1: typed text matches no item)
    QString chave;          // edtChaveAPI text
    int detailsIndex = 0;   // cbExibeDetalhesPedidos selected index
    QString url;            // edtURLApi text
    int autoPrintIndex = 0; // cbImprimirAutomaticamente selected index
};

DialogValues currentValues();

// The dialog's close: takes the values into the Config* values, repairs them (the repaired values
// are written back into `v` for the controls), writes the seven keys the dialog edits and applies
// them live.
// Throws ConversionError when a count field is not a whole number (what was written before stays).
// Returns false when the file could not be written, or could not be read (then it is left alone).
bool saveFromDialog(DialogValues& v);

// Seconds between two refreshes as the polling tick counts them: "timerapi". The build with the
// test hooks lets a test run the real program with fewer (ZORU_TEST_POLL_SECS), which the file's
// lower limit would not keep: a round of several counters then takes seconds instead of 35 each.
int pollIntervalSecs();

// Settings values into the hub client state.
void deriveHubState();

} // namespace settings
