/*
 * Loads INI files from a temporary folder and checks the values read. The round trip goes write,
 * save, then a second IniFile loading from disk, so the value cannot come from the first object's
 * memory.
 */
#include "common/ini.h"
#include "support/temp_exe.h"

#include <gtest/gtest.h>

TEST(IniFile, FindsSectionsAndKeysWhateverTheirCaseAndKeepsTheRest)
{
    TempExe exe;
    exe.write("a.ini",
              "; comentario do suporte\r\n[ZoruConfig]\r\nOrderList=7\r\nURL=https://x/v2/orders/\r\n"
              "[outra]\r\nchave=valor com = sinal\r\n");
    IniFile ini(exe.file("a.ini"));
    ini.load();
    EXPECT_EQ(ini.read("zoruconfig", "orderlist"), "7");
    EXPECT_EQ(ini.read("ZORUCONFIG", "url"), "https://x/v2/orders/");
    EXPECT_EQ(ini.read("outra", "chave"), "valor com = sinal");
    EXPECT_EQ(ini.read("zoruconfig", "nada", "padrao"), "padrao");

    ini.write("zoruconfig", "ORDERLIST", "9");
    ASSERT_TRUE(ini.save());
    const QByteArray after = exe.read("a.ini");
    EXPECT_TRUE(after.contains("; comentario do suporte"));
    EXPECT_TRUE(after.contains("chave=valor com = sinal"));
    // The two patterns match either spelling of the key, so a sum of 1 means the old line was
    // replaced; an appended second line would give 2.
    EXPECT_EQ(after.count("rderList=") + after.count("RDERLIST="), 1) << after.constData();

    IniFile again(exe.file("a.ini"));
    again.load();
    EXPECT_EQ(again.read("zoruconfig", "orderlist"), "9");
}

TEST(IniFile, ReadsLatin1FilesFromWindowsPrograms)
{
    TempExe exe;
    // E7 followed by E3 is not valid UTF-8, so the path comes out right as Latin-1.
    exe.write("q.ini", QByteArray("[Quentar]\nCaminho=C:\\Concei\xe7\xe3o\\QUENTAR.FDB\n"));
    IniFile ini(exe.file("q.ini"));
    ini.load();
    EXPECT_EQ(ini.read("quentar", "caminho"), QStringLiteral("C:\\Conceição\\QUENTAR.FDB"));
}

TEST(IniFile, MissingFileReadsEmptyAndUnwritableFolderFailsToSave)
{
    TempExe exe;
    // The folder is never created, so save has nowhere to write.
    IniFile ini(exe.file("nao/existe.ini"));
    ini.load();
    EXPECT_FALSE(ini.exists());
    EXPECT_EQ(ini.read("a", "b"), QString());
    ini.write("a", "b", "c");
    EXPECT_FALSE(ini.save());
}
