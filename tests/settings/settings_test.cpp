/*
 * Checks how the settings are read, repaired and saved, at start-up and from the dialog. A case
 * typically makes a TempExe for a settings file of its own, writes a file or leaves it missing,
 * calls settings::loadAtStartup or settings::saveFromDialog, and compares both the Config values
 * in memory and the keys in the file. Those values, the hub state, the umask and the effective
 * user belong to the whole process, so the tests reset or restore what would disturb the next
 * case. The last tests check the settings table itself.
 */
#include "settings/settings.h"

#include "common/errors.h"
#include "common/ini.h"
#include "hub/hub_state.h"
#include "support/temp_exe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Loaded {
    QString orderList, timerApi, homolog, keyApi, details, url;
};

// Empties the values that an earlier case left behind, so that a load which fails to set one is
// noticed instead of passing on the old text. A new Config value that a test compares after a load
// belongs here too.
void clearValues()
{
    ConfigOrderList.clear();
    ConfigTimerApi.clear();
    ConfigHomolog.clear();
    ConfigKeyApi.clear();
    ConfigDetails.clear();
    ConfigAutoImprimir.clear();
    ConfigAlertaOffline.clear();
    ConfigAlertaMinutos.clear();
    ConfigDetalhesMaxIdade.clear();
    ConfigUrl.clear();
    ConfigEstacao.clear();
}

} // namespace

// With no file in place, the load has to set the defaults in memory and also write them out. The
// URL is the production one although homolog is 1.
TEST(SettingsStartup, CreatesTheFileWithTheMainWindowDefaults)
{
    TempExe exe;
    clearValues();
    ASSERT_TRUE(settings::loadAtStartup());
    EXPECT_EQ(ConfigOrderList, "20");
    EXPECT_EQ(ConfigTimerApi, "35");
    EXPECT_EQ(ConfigHomolog, "1");
    EXPECT_EQ(ConfigKeyApi, "");
    EXPECT_EQ(ConfigDetails, "0");
    EXPECT_EQ(ConfigUrl, settings::kUrlProducao);
    // The whole text is compared, so the order of the keys, the line ends and the final newline
    // are fixed as well. The station name depends on the machine, so it is taken from
    // repairedEstacao with an empty name.
    const QByteArray text = exe.read("velcarion-zoru.ini");
    EXPECT_EQ(text,
              QByteArray("[zoruconfig]\norderlist=20\ntimerapi=35\nhomolog=1\nkeyapi=\ndetails=0\nurl=") +
                  settings::kUrlProducao +
                  "\nautoimprimir=0\nalertaoffline=5\nalertaminutos=10\ndetalhesmaxidade=10\nestacao=" +
                  settings::repairedEstacao(QString()).toUtf8() + "\n");
}

// Every counter of a pharmacy needs a name that fits its column: the host name unless one is set.
TEST(SettingsStartup, CounterNameIsTheHostNameUnlessSetAndFitsItsColumn)
{
    // Trimmed again after the cut, because cutting right behind a space would leave a blank at the
    // end.
    const QString host = QSysInfo::machineHostName().trimmed().left(settings::kEstacaoMax).trimmed();
    // With an empty host name the first three cases would compare empty with empty and prove
    // nothing.
    ASSERT_FALSE(host.isEmpty());
    // 7 + 40 = 47 characters; the expected first 30 are BALCAO- and 23 of the X.
    const QString longName = QStringLiteral("BALCAO-%1").arg(QString(40, QLatin1Char('X')));
    // A missing, empty or blank name falls back to the host name; a given one is trimmed, and one
    // that is too long is cut, not refused.
    struct Case {
        QString line;
        QString inForce;
        QString written;
    } cases[] = {
        {QString(), host, host},
        {QStringLiteral("estacao="), host, host},
        {QStringLiteral("estacao=   "), host, host},
        {QStringLiteral("estacao=Balcão 2"), QStringLiteral("Balcão 2"), QStringLiteral("Balcão 2")},
        {QStringLiteral("estacao=  CAIXA  "), QStringLiteral("CAIXA"), QStringLiteral("CAIXA")},
        {QStringLiteral("estacao=") + longName, longName.left(30), longName.left(30)},
    };
    for (const Case& c : cases) {
        TempExe exe;
        clearValues();
        // The text goes in as UTF-8, which the name with the accent depends on. An empty c.line
        // leaves a blank line, so the key is missing.
        exe.write("velcarion-zoru.ini", "[zoruconfig]\r\norderlist=5\r\n" + c.line.toUtf8() + "\r\n");
        ASSERT_TRUE(settings::loadAtStartup()) << qPrintable(c.line);
        EXPECT_EQ(ConfigEstacao, c.inForce) << qPrintable(c.line);
        EXPECT_EQ(ConfigEstacao.size() <= settings::kEstacaoMax, true);
        EXPECT_EQ(exe.settingsValue("estacao"), c.written) << qPrintable(c.line);
        // The dialog's close keeps the name: it is not one of its controls.
        settings::DialogValues v = settings::currentValues();
        ASSERT_TRUE(settings::saveFromDialog(v));
        EXPECT_EQ(exe.settingsValue("estacao"), c.written) << qPrintable(c.line);
    }
}

// A count outside its limits moves to the nearer limit, as orderlist=25 becomes 20, while text
// that is no number gives the default, as timerapi=3x becomes 35. A flag is 1 only when the text
// is 1: homolog= gives 0, although a missing homolog defaults to 1. Zero is kept where the low
// limit is 0, so detalhesmaxidade=0 stays while alertaoffline=0 becomes 1.
TEST(SettingsStartup, RepairsEachKeyAndWritesTheRepairBack)
{
    // An empty line stands for a file without the key, which must then be added with its default.
    struct Case {
        const char* line;
        const char* key;
        const char* value;   // repaired value in force
        const char* written; // what the file holds afterwards
    } cases[] = {
        {"orderlist=0", "orderlist", "1", "1"},
        {"orderlist=-5", "orderlist", "1", "1"},
        {"orderlist=25", "orderlist", "20", "20"},
        {"orderlist=7", "orderlist", "7", "7"},
        {"orderlist=", "orderlist", "20", "20"},
        {"orderlist=abc", "orderlist", "20", "20"},
        {"", "orderlist", "20", "20"},
        {"timerapi=10", "timerapi", "35", "35"},
        {"timerapi=1200", "timerapi", "1200", "1200"},
        {"timerapi=5000", "timerapi", "1800", "1800"},
        {"timerapi=3x", "timerapi", "35", "35"},
        {"homolog=yes", "homolog", "0", "0"},
        {"homolog=1", "homolog", "1", "1"},
        {"homolog=", "homolog", "0", "0"},
        {"details=1", "details", "1", "1"},
        {"details=2", "details", "0", "0"},
        {"autoimprimir=1", "autoimprimir", "1", "1"},
        {"autoimprimir=sim", "autoimprimir", "0", "0"},
        {"", "autoimprimir", "0", "0"},
        {"keyapi=K3y", "keyapi", "K3y", "K3y"},
        {"", "alertaoffline", "5", "5"},
        {"alertaoffline=0", "alertaoffline", "1", "1"},
        {"alertaoffline=61", "alertaoffline", "60", "60"},
        {"alertaoffline=15", "alertaoffline", "15", "15"},
        {"alertaoffline=dez", "alertaoffline", "5", "5"},
        {"", "alertaminutos", "10", "10"},
        {"alertaminutos=0", "alertaminutos", "1", "1"},
        {"alertaminutos=121", "alertaminutos", "120", "120"},
        {"alertaminutos=45", "alertaminutos", "45", "45"},
        {"", "detalhesmaxidade", "10", "10"},
        {"detalhesmaxidade=0", "detalhesmaxidade", "0", "0"},
        {"detalhesmaxidade=-1", "detalhesmaxidade", "0", "0"},
        {"detalhesmaxidade=61", "detalhesmaxidade", "60", "60"},
        {"detalhesmaxidade=dez", "detalhesmaxidade", "10", "10"},
        {"url=https://hub.local/v2/orders/", "url", "https://hub.local/v2/orders/",
         "https://hub.local/v2/orders/"},
    };
    for (const Case& c : cases) {
        TempExe exe;
        clearValues();
        // The section name is in mixed case and the line ends are CRLF; neither may keep the key
        // from being found.
        exe.write("velcarion-zoru.ini", QByteArray("[ZoruConfig]\r\n") + c.line + "\r\n");
        ASSERT_TRUE(settings::loadAtStartup()) << c.line;
        const QString key = QString::fromLatin1(c.key);
        // Picks the value in memory that belongs to the key. A key not named here falls through to
        // ConfigUrl, so a case for a new key needs its own branch.
        const QString inForce = key == "orderlist"          ? ConfigOrderList
                                : key == "timerapi"         ? ConfigTimerApi
                                : key == "homolog"          ? ConfigHomolog
                                : key == "details"          ? ConfigDetails
                                : key == "keyapi"           ? ConfigKeyApi
                                : key == "autoimprimir"     ? ConfigAutoImprimir
                                : key == "alertaoffline"    ? ConfigAlertaOffline
                                : key == "alertaminutos"    ? ConfigAlertaMinutos
                                : key == "detalhesmaxidade" ? ConfigDetalhesMaxIdade
                                                            : ConfigUrl;
        EXPECT_EQ(inForce, c.value) << c.line;
        EXPECT_EQ(exe.settingsValue(c.key), c.written) << c.line;
    }
}

// Besides finding the keys, the load must keep what it does not own: the comment line and the
// other section have to be there afterwards.
TEST(SettingsStartup, KeysInOtherLetterCaseAreTheSameKeys)
{
    TempExe exe;
    clearValues();
    exe.write("velcarion-zoru.ini",
              "; do suporte\n[ZORUCONFIG]\nOrderList=5\nTIMERAPI=60\nHomolog=0\nKEYAPI=abc\n"
              "Details=1\nURL=https://h/v2/orders/\n[outra]\nx=1\n");
    ASSERT_TRUE(settings::loadAtStartup());
    EXPECT_EQ(ConfigOrderList, "5");
    EXPECT_EQ(ConfigTimerApi, "60");
    EXPECT_EQ(ConfigHomolog, "0");
    EXPECT_EQ(ConfigKeyApi, "abc");
    EXPECT_EQ(ConfigDetails, "1");
    EXPECT_EQ(ConfigUrl, "https://h/v2/orders/");
    const QByteArray text = exe.read("velcarion-zoru.ini");
    EXPECT_TRUE(text.contains("; do suporte"));
    EXPECT_TRUE(text.contains("[outra]"));
    // A writer that compared names by exact case would add a second orderlist below OrderList.
    EXPECT_FALSE(text.toLower().contains("orderlist=5\norderlist")) << text.constData();
}

// 99 is above the limit of 20, so the load has a repair to write back and the write is really
// tried. The value in memory must be repaired whether or not the write succeeds.
TEST(SettingsStartup, UnwritableFolderKeepsTheRepairedValues)
{
    TempExe exe;
    clearValues();
    exe.write("velcarion-zoru.ini", "[zoruconfig]\norderlist=99\n");
    // Both rights are taken away: without write access to the folder no new file can replace the
    // old one, and without write access to the file it cannot be changed in place.
    QFile::setPermissions(exe.dir(), QFile::ReadOwner | QFile::ExeOwner);
    QFile::setPermissions(exe.iniPath(), QFile::ReadOwner);
    const bool saved = settings::loadAtStartup().written;
    // Given back before the checks, so the folder can be cleaned up whatever they find.
    QFile::setPermissions(exe.dir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (geteuid() != 0) { // root writes anyway
        EXPECT_FALSE(saved);
    }
    EXPECT_EQ(ConfigOrderList, "20");
}

namespace {

// Must be neither root nor the owner of the file, since mode 0600 shuts out just the users who are
// neither.
constexpr uid_t kNobody = 65534;

// Runs `fn` as a user without the right to read a file only its owner reads (as root, another
// user for the length of the call; otherwise the file's own rights are taken away).
void withoutReadRight(const TempExe& exe, const std::function<void()>& fn)
{
    // The right to write stays, so a program that wrongly rewrote the file would succeed and be
    // found out by the comparison afterwards.
    if (geteuid() != 0) {
        QFile::setPermissions(exe.iniPath(), QFileDevice::WriteOwner);
        fn();
        // The tests read the file after this call, so the owner needs the read right back. It is
        // restored after fn, not by a destructor, so fn must return normally.
        QFile::setPermissions(exe.iniPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return;
    }
    // The folder stays open to the other user, so nothing but the missing right stops a rewrite.
    ::chmod(exe.dir().toLocal8Bit().constData(), 0777);
    ::chmod(exe.iniPath().toLocal8Bit().constData(), 0600);
    // A failed ASSERT leaves only this helper, not the calling test; fn is then not run at all.
    ASSERT_EQ(::seteuid(kNobody), 0);
    fn();
    // Going back to root works because seteuid changes only the effective user; the saved user id
    // is still root's.
    ASSERT_EQ(::seteuid(0), 0);
}

// The six main keys all differ from the start-up defaults, so values read from this file would
// show in memory. The comment, the extra keys and the other section would show a rewrite that kept
// only known keys.
const QByteArray kKeptFile =
    "; da farmácia\n[zoruconfig]\norderlist=7\ntimerapi=1200\nhomolog=0\nkeyapi=segredo\n"
    "details=1\nurl=https://hub.farmacia/v2/orders/\nconexao=http://10.0.0.1\n"
    "certificado=/etc/zoru-ca.pem\n[banco]\nsenha=outra\n";

} // namespace

// A settings file that is there but cannot be read is never written over: the program runs on
// the defaults in memory, and the dialog's close leaves the file alone too.
TEST(SettingsStartup, AFileThatCannotBeReadIsLeftAsItIs)
{
    const struct {
        const char* name;
        bool asFolder; // a folder where the file should be: it cannot be opened as one
    } cases[] = {{"no right to read it", false}, {"a folder in its place", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempExe exe;
        clearValues();
        if (c.asFolder) {
            ASSERT_TRUE(QDir(exe.dir()).mkdir("velcarion-zoru.ini"));
        } else {
            exe.write("velcarion-zoru.ini", kKeptFile);
        }
        settings::StartupLoad loaded;
        // Interval and key differ from both the kept file and the defaults, so the checks below
        // can tell which source reached memory.
        settings::DialogValues v{.fila = "5",
                                 .intervalo = "60",
                                 .homologIndex = 1,
                                 .chave = "digitada",
                                 .detailsIndex = 0,
                                 .url = "https://outro/v2/orders/"};
        // Starts as true, so the check for false also fails if the call inside is never reached.
        bool saved = true;
        // Load and save run under the same missing right: a save that ignored the failed read
        // would write over the file here.
        withoutReadRight(exe, [&] {
            loaded = settings::loadAtStartup();
            saved = settings::saveFromDialog(v);
        });
        EXPECT_FALSE(loaded.read);
        EXPECT_FALSE(saved);
        if (c.asFolder) {
            EXPECT_TRUE(QFileInfo(exe.iniPath()).isDir());
        } else {
            EXPECT_EQ(exe.read("velcarion-zoru.ini"), kKeptFile);
        }
        // The dialog's values apply in memory all the same.
        EXPECT_EQ(ConfigTimerApi, "60");
        EXPECT_EQ(ConfigKeyApi, "digitada");
        EXPECT_EQ(ChaveProducao, "digitada");

        // At start-up, the main window's defaults.
        clearValues();
        // Loaded a second time because the dialog's save has replaced the values that the first
        // load set.
        withoutReadRight(exe, [&] { loaded = settings::loadAtStartup(); });
        EXPECT_EQ(ConfigOrderList, "20");
        EXPECT_EQ(ConfigTimerApi, "35");
        EXPECT_EQ(ConfigHomolog, "1");
        EXPECT_EQ(ConfigKeyApi, "");
        EXPECT_EQ(ConfigDetails, "0");
        EXPECT_EQ(ConfigUrl, settings::kUrlProducao);
        EXPECT_EQ(ConfigConexao, settings::kConexaoPadrao);
        EXPECT_EQ(ConfigCertificado, "");
        if (!c.asFolder) {
            EXPECT_EQ(exe.read("velcarion-zoru.ini"), kKeptFile);
        }
    }
}

// The file holds the hub key and the database passwords: one the program creates is its owner's
// alone, whichever side creates it. A file that exists keeps the rights it was given.
TEST(SettingsFile, CreatedReadableByItsOwnerOnly)
{
    // With 022 a file created in the ordinary way would be readable by group and others, so a
    // strict result must come from the program. The umask applies to the whole process and is put
    // back at the end.
    const mode_t previous = ::umask(022);
    // The bits that must all be clear in a file the program creates; execute bits are not looked
    // at.
    const QFileDevice::Permissions others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    const struct {
        const char* name;
        std::function<void()> create;
    } cases[] = {
        {"start-up", [] { settings::loadAtStartup(); }},
        {"dialog",
         [] {
             settings::DialogValues v{.fila = "20",
                                      .intervalo = "35",
                                      .homologIndex = 1,
                                      .chave = "k",
                                      .detailsIndex = 0,
                                      .url = "https://a/v2/orders/"};
             settings::saveFromDialog(v);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made before create runs, since the calls take no path and the file they make is looked
        // up in this folder. It is new for each case, so the file does not exist yet.
        TempExe exe;
        c.create();
        const QFileDevice::Permissions p = QFileInfo(exe.iniPath()).permissions();
        EXPECT_TRUE(p & QFileDevice::ReadOwner);
        EXPECT_TRUE(p & QFileDevice::WriteOwner);
        EXPECT_FALSE(p & others) << std::hex << int(p);
    }
    TempExe exe;
    // 99 needs a repair, so the file is written again, and the group's read right set below has to
    // survive that.
    exe.write("velcarion-zoru.ini", "[zoruconfig]\norderlist=99\n");
    QFile::setPermissions(exe.iniPath(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    ASSERT_TRUE(settings::loadAtStartup());
    EXPECT_TRUE(QFileInfo(exe.iniPath()).permissions() & QFileDevice::ReadGroup);
    ::umask(previous);
}

// The save repairs by the file's limits, not by the dialog's: 1200 stays although the dialog's
// high limit is 900, and 5000 becomes 1800. An index of -1, a box with nothing chosen, counts as
// 0. Key and URL are kept as typed, even empty or with the characters ; and = that have a meaning
// in an ini file.
TEST(SettingsDialogSave, RepairsWritesTheSevenKeysItEditsAndDerivesTheHubState)
{
    // modo is the reverse of the homologation index: index 1 gives 0, index 0 gives 1, and so does
    // -1 after its repair to 0.
    struct Case {
        settings::DialogValues in;
        settings::DialogValues out;
        int modo;
    } cases[] = {
        {{.fila = "20",
          .intervalo = "35",
          .homologIndex = 1,
          .chave = "k",
          .detailsIndex = 0,
          .url = "https://a/v2/orders/"},
         {.fila = "20",
          .intervalo = "35",
          .homologIndex = 1,
          .chave = "k",
          .detailsIndex = 0,
          .url = "https://a/v2/orders/"},
         0},
        {{.fila = "0", .intervalo = "10", .homologIndex = 0, .chave = "k2", .detailsIndex = 1, .url = "u"},
         {.fila = "1", .intervalo = "35", .homologIndex = 0, .chave = "k2", .detailsIndex = 1, .url = "u"},
         1},
        {{.fila = "25",
          .intervalo = "5000",
          .homologIndex = -1,
          .chave = "k;1=2",
          .detailsIndex = -1,
          .url = "https://h/v2/orders/?a=1"},
         {.fila = "20",
          .intervalo = "1800",
          .homologIndex = 0,
          .chave = "k;1=2",
          .detailsIndex = 0,
          .url = "https://h/v2/orders/?a=1"},
         1},
        {{.fila = "5", .intervalo = "1200", .homologIndex = 1, .chave = "", .detailsIndex = 1, .url = ""},
         {.fila = "5", .intervalo = "1200", .homologIndex = 1, .chave = "", .detailsIndex = 1, .url = ""},
         0},
        {{.fila = "5",
          .intervalo = "60",
          .homologIndex = 1,
          .chave = "k",
          .detailsIndex = 0,
          .url = "u",
          .autoPrintIndex = 1},
         {.fila = "5",
          .intervalo = "60",
          .homologIndex = 1,
          .chave = "k",
          .detailsIndex = 0,
          .url = "u",
          .autoPrintIndex = 1},
         0},
        {{.fila = "5",
          .intervalo = "60",
          .homologIndex = 1,
          .chave = "k",
          .detailsIndex = 0,
          .url = "u",
          .autoPrintIndex = -1},
         {.fila = "5",
          .intervalo = "60",
          .homologIndex = 1,
          .chave = "k",
          .detailsIndex = 0,
          .url = "u",
          .autoPrintIndex = 0},
         0},
    };
    for (auto& c : cases) {
        TempExe exe;
        // A copy, because saveFromDialog writes the repaired values back into its argument, from
        // where the dialog can show them.
        settings::DialogValues v = c.in;
        ASSERT_TRUE(settings::saveFromDialog(v));
        EXPECT_EQ(v.fila, c.out.fila);
        EXPECT_EQ(v.intervalo, c.out.intervalo);
        EXPECT_EQ(v.homologIndex, c.out.homologIndex);
        EXPECT_EQ(v.detailsIndex, c.out.detailsIndex);
        EXPECT_EQ(exe.settingsValue("orderlist"), c.out.fila);
        EXPECT_EQ(exe.settingsValue("timerapi"), c.out.intervalo);
        EXPECT_EQ(exe.settingsValue("homolog"), QString::number(c.out.homologIndex));
        EXPECT_EQ(exe.settingsValue("keyapi"), c.out.chave);
        EXPECT_EQ(exe.settingsValue("details"), QString::number(c.out.detailsIndex));
        EXPECT_EQ(exe.settingsValue("url"), c.out.url);
        EXPECT_EQ(v.autoPrintIndex, c.out.autoPrintIndex);
        EXPECT_EQ(exe.settingsValue("autoimprimir"), QString::number(c.out.autoPrintIndex));
        EXPECT_EQ(ConfigAutoImprimir, QString::number(c.out.autoPrintIndex));
        EXPECT_EQ(ModoProducao, c.modo);
        // The hub's limit follows the repaired text: 25 typed gives 20 here as well.
        EXPECT_EQ(LimiteFeed, c.out.fila);
        // Homologation or production changes only the mode: same URL and key either way.
        EXPECT_EQ(UrlProducao, c.out.url);
        EXPECT_EQ(UrlHomologacao, c.out.url);
        EXPECT_EQ(ChaveProducao, c.out.chave);
        EXPECT_EQ(ChaveHomologacao, c.out.chave);
    }
}

// The dialog is stricter than the start-up, where an empty orderlist becomes 20: here it throws.
// The checks pin how far the save gets: the values in memory are set and a missing file is
// created, but the typed texts do not reach it.
TEST(SettingsDialogSave, NotAWholeNumberAbandonsTheCloseAfterCreatingTheFile)
{
    TempExe exe;
    settings::DialogValues v{.fila = "",
                             .intervalo = "35",
                             .homologIndex = 1,
                             .chave = "minha",
                             .detailsIndex = 0,
                             .url = "https://a/v2/orders/"};
    EXPECT_THROW(settings::saveFromDialog(v), ConversionError);
    EXPECT_EQ(ConfigOrderList, ""); // the values already hold the controls' texts
    EXPECT_EQ(ConfigKeyApi, "minha");
    // The file was created with the dialog's defaults before the failure.
    EXPECT_EQ(exe.settingsValue("keyapi"), settings::kChaveHomologacaoPadrao);
    // The URL in the file is still the dialog's default and not the typed one, so the exception
    // came before the final write.
    EXPECT_EQ(exe.settingsValue("url"), settings::kUrlHomologacao);
}

// The table is where the file's defaults and both sets of limits are written once; the start-up
// reading, the dialog's save and the dialog's fields all take theirs from it.
TEST(SettingsTable, HoldsTheDocumentedDefaultsAndLimits)
{
    using settings::Kind;
    // Written out here by hand instead of read from the table, so changing a default or limit in
    // the table fails until this list is changed too. Empty limits belong to keys without a range,
    // or to counts that the dialog does not edit.
    const struct {
        const char* key;
        Kind kind;
        const char* defaultValue;
        settings::Limits file, dialog;
    } documented[] = {
        {"orderlist", Kind::Count, "20", {1, 20}, {1, 20}},
        {"timerapi", Kind::Count, "35", {35, 1800}, {35, 900}},
        {"homolog", Kind::Flag, "1", {}, {}},
        {"keyapi", Kind::Text, "", {}, {}},
        {"details", Kind::Flag, "0", {}, {}},
        {"url", Kind::Text, settings::kUrlProducao, {}, {}},
        {"autoimprimir", Kind::Flag, "0", {}, {}},
        {"alertaoffline", Kind::Count, "5", {1, 60}, {}},
        {"alertaminutos", Kind::Count, "10", {1, 120}, {}},
        {"detalhesmaxidade", Kind::Count, "10", {0, 60}, {}},
    };
    for (const auto& d : documented) {
        SCOPED_TRACE(d.key);
        const settings::Setting& s = settings::setting(d.key);
        EXPECT_EQ(s.kind, d.kind);
        EXPECT_STREQ(s.defaultValue, d.defaultValue);
        EXPECT_EQ(s.file.low, d.file.low);
        EXPECT_EQ(s.file.high, d.file.high);
        EXPECT_EQ(s.dialog.low, d.dialog.low);
        EXPECT_EQ(s.dialog.high, d.dialog.high);
    }
    // The six designed keys open a new file, in their order; the dialog edits them and auto-print.
    QStringList created, edited, keys;
    // Goes through the whole table, so a key added later is checked as well, even if the list
    // above does not name it.
    for (const settings::Setting& s : settings::settingsTable()) {
        // Settings are looked up by key, so a second entry with the same key would make the lookup
        // ambiguous.
        EXPECT_FALSE(keys.contains(s.key)) << s.key;
        keys << s.key;
        if (s.inNewFile)
            created << s.key;
        if (s.inDialog)
            edited << s.key;
        if (s.kind == Kind::Count) {
            // A default outside the file's limits would be repaired at every start.
            const int value = QByteArray(s.defaultValue).toInt();
            EXPECT_TRUE(s.file.low <= value && value <= s.file.high) << s.key;
            if (s.inDialog) {
                // The dialog's range must lie within the file's, as 35 to 900 lies within 35 to
                // 1800; otherwise a number accepted in the dialog would be changed at the next
                // start.
                EXPECT_TRUE(s.file.low <= s.dialog.low && s.dialog.high <= s.file.high) << s.key;
            }
        }
    }
    // Compared as lists, so the order counts too. In the file made at start-up the remaining keys,
    // autoimprimir first, follow these six.
    EXPECT_EQ(created, QStringList({"orderlist", "timerapi", "homolog", "keyapi", "details", "url"}));
    EXPECT_EQ(edited,
              QStringList({"orderlist", "timerapi", "homolog", "keyapi", "details", "url", "autoimprimir"}));
    // Key and URL have a second default for a file that the dialog creates: the homologation ones,
    // where the start-up writes an empty key and the production URL.
    EXPECT_STREQ(settings::setting("keyapi").dialogDefault, settings::kChaveHomologacaoPadrao);
    EXPECT_STREQ(settings::setting("url").dialogDefault, settings::kUrlHomologacao);
}

// Every count of the table, whatever its key, is repaired at start-up by the table's own limits
// and default: a count the reading forgot would reach the polling unchecked.
TEST(SettingsTable, EveryCountIsRepairedByItsOwnLimitsAtStartup)
{
    // The cases come from the table's own entries, so a new count is covered without a change
    // here.
    for (const settings::Setting& s : settings::settingsTable()) {
        if (s.kind != settings::Kind::Count)
            continue;
        // One below, one above, the high limit itself and a word. For orderlist, with 1 to 20,
        // that is 0 to 1, 21 to 20, 20 unchanged and muitos to the default 20; the third case
        // shows that the limit is included.
        const struct {
            QString written;
            QString repaired;
        } cases[] = {
            {QString::number(s.file.low - 1), QString::number(s.file.low)},
            {QString::number(s.file.high + 1), QString::number(s.file.high)},
            {QString::number(s.file.high), QString::number(s.file.high)},
            {QStringLiteral("muitos"), QString::fromLatin1(s.defaultValue)},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(s.key) + "=" + c.written.toStdString());
            TempExe exe;
            clearValues();
            exe.write("velcarion-zoru.ini",
                      QByteArray("[zoruconfig]\n") + s.key + "=" + c.written.toUtf8() + "\n");
            ASSERT_TRUE(settings::loadAtStartup());
            // The table entry points at the Config value it fills, so no choice by key is needed.
            // clearValues emptied it, so the text found here was set by this load.
            EXPECT_EQ(*s.value, c.repaired);
            EXPECT_EQ(exe.settingsValue(s.key), c.repaired);
        }
    }
}
