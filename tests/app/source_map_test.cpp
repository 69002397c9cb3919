// The maps a newcomer reads first must not drift from the code: the handler map at the top of the
// main window's header, the README's list of the fixed bounds with their constants, and the order
// of the folders that includes follow. All are checked against the sources as they are at test
// time.
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

const QString kSource = QStringLiteral(ZORU_SOURCE_DIR);

QString readText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// Each source file under src/ (relative to it) that defines a TfrmPRINCIPAL member, with the
// members it defines. A definition starts a line (no indent) and names the member before its
// parameters; a connect's &TfrmPRINCIPAL::member is no definition.
QMap<QString, QStringList> memberDefinitions()
{
    static const QRegularExpression definition(
        QStringLiteral(R"(^(?![\s/#])(?:[^&(;]*[\s*&])?TfrmPRINCIPAL::(~?\w+)\s*\()"),
        QRegularExpression::MultilineOption);
    QMap<QString, QStringList> out;
    QDirIterator it(kSource + QStringLiteral("/src"), {QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        auto matches = definition.globalMatch(readText(path));
        while (matches.hasNext())
            out[path.mid(kSource.size() + 5)] << matches.next().captured(1);
    }
    return out;
}

// The files the map at the top of app/unt_PRINCIPAL.h names: "//   folder/file.cpp   what".
QSet<QString> mappedFiles(const QString& header)
{
    const qsizetype start = header.indexOf(QStringLiteral("// Where each handler of the main window lives"));
    const qsizetype end = header.indexOf(QStringLiteral("\nclass TfrmPRINCIPAL"), start);
    static const QRegularExpression entry(QStringLiteral(R"(^//\s+(\w+/\w+\.cpp)\s)"),
                                          QRegularExpression::MultilineOption);
    QSet<QString> out;
    auto matches = entry.globalMatch(header.mid(start, end - start));
    while (matches.hasNext())
        out.insert(matches.next().captured(1));
    return out;
}

} // namespace

TEST(HandlerMap, NamesEveryFileThatDefinesAMainWindowMemberAndNoOther)
{
    const QMap<QString, QStringList> defined = memberDefinitions();
    // The parse itself must see the known homes, or an empty result would pass.
    ASSERT_TRUE(defined.contains("app/unt_PRINCIPAL.cpp"));
    ASSERT_TRUE(defined.value("orders/frm_lista_pedidos.cpp").contains("ListaPedidos"));
    ASSERT_TRUE(defined.value("ui/frm_resize.cpp").contains("FormResize"));
    ASSERT_FALSE(defined.contains("app/application.cpp")) << "connects are no definitions";

    const QString header = readText(kSource + QStringLiteral("/src/app/unt_PRINCIPAL.h"));
    ASSERT_FALSE(header.isEmpty());
    const QSet<QString> mapped = mappedFiles(header);
    for (auto it = defined.cbegin(); it != defined.cend(); ++it) {
        EXPECT_TRUE(mapped.contains(it.key()))
            << "the map at the top of app/unt_PRINCIPAL.h misses " << it.key().toStdString() << " ("
            << it.value().join(", ").toStdString() << ")";
    }
    for (const QString& file : mapped) {
        EXPECT_TRUE(defined.contains(file))
            << "the map names " << file.toStdString() << ", which defines no member of TfrmPRINCIPAL";
    }
}

// Each fixed bound the README names as "`kName` in `folder/file`" is defined in that file.
TEST(ReadmeMap, EveryFixedBoundIsDefinedInTheFileNamed)
{
    const QString readme = readText(kSource + QStringLiteral("/README.md"));
    const qsizetype start = readme.indexOf(QStringLiteral("## Finding your way in the code"));
    ASSERT_GE(start, 0);
    const QString section = readme.mid(start, readme.indexOf(QStringLiteral("\n## "), start + 1) - start);
    static const QRegularExpression named(QStringLiteral(R"(`(k[A-Z]\w*)` in `(\w+/\w+\.(?:h|cpp))`)"));
    QStringList seen;
    auto matches = named.globalMatch(section);
    while (matches.hasNext()) {
        const auto m = matches.next();
        const QString constant = m.captured(1);
        const QString file = m.captured(2);
        seen << constant;
        const QRegularExpression definition(
            QStringLiteral(R"(const(?:expr)?\s+[\w:]+\s+%1(?:\[\])?\s*=)").arg(constant));
        EXPECT_TRUE(readText(kSource + QStringLiteral("/src/") + file).contains(definition))
            << constant.toStdString() << " is not defined in " << file.toStdString();
    }
    for (const char* bound : {"kDeadlineMs", "kIdleTimeoutMs", "kMaxAnswerBytes", "kClaimTakeoverSecs"})
        EXPECT_TRUE(seen.contains(QLatin1String(bound))) << "the README's map does not name " << bound;
}

// Nothing low includes something high: each folder of src/ includes only folders below it. The one
// way up is a main-window handler file (frm_*.cpp) in a concern's folder including the main
// window's header, since its handlers are the main window's members.
TEST(IncludeMap, NoIncludeRunsBackUpButTheHandlersToTheMainWindow)
{
    // Lowest first.
    const QStringList floors{"common", "widgets", "data", "hub",      "notify",  "settings",
                             "orders", "ui",      "pos",  "pharmacy", "history", "app"};
    static const QRegularExpression include(QStringLiteral(R"re(^#include "(\w+)/([\w.]+)")re"),
                                            QRegularExpression::MultilineOption);
    int seen = 0;
    QDirIterator it(kSource + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(kSource.size() + 5);
        const QString folder = relative.section(QLatin1Char('/'), 0, 0);
        const QString file = relative.section(QLatin1Char('/'), 1);
        ASSERT_TRUE(floors.contains(folder))
            << "a folder of src/ not placed among the others: " << folder.toStdString();
        auto matches = include.globalMatch(readText(path));
        while (matches.hasNext()) {
            const auto m = matches.next();
            const QString target = m.captured(1);
            if (!floors.contains(target))
                continue; // a header of a library, not one of ours
            ++seen;
            if (floors.indexOf(target) <= floors.indexOf(folder))
                continue;
            const bool handlerToMainWindow = file.startsWith(QLatin1String("frm_")) &&
                                             target == QLatin1String("app") &&
                                             m.captured(2) == QLatin1String("unt_PRINCIPAL.h");
            EXPECT_TRUE(handlerToMainWindow)
                << relative.toStdString() << " includes " << target.toStdString() << "/"
                << m.captured(2).toStdString() << ", a folder above its own";
        }
    }
    EXPECT_GT(seen, 100); // the sources were read
}
