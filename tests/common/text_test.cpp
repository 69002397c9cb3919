/*
 * Checks text conversions against fixed examples: amounts formatted and parsed back, and strings
 * reduced to Latin-1 or to ASCII digits.
 */
#include "common/text.h"

#include <gtest/gtest.h>

namespace {
// Fixed here so the separators do not follow the machine's own locale.
const QLocale ptBR(QLocale::Portuguese, QLocale::Brazil);
}

TEST(MoneyText, FormatsAndReadsBackWholeAmounts)
{
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0, "R$ 0,00"},          {12.5, "R$ 12,50"},      {879.5, "R$ 879,50"},
        {1234.5, "R$ 1.234,50"}, {10000, "R$ 10.000,00"}, {1234567.891, "R$ 1.234.567,89"},
        {-1, "-R$ 1,00"},        {-0.004, "R$ 0,00"},
    };
    for (const Case& c : cases) {
        const QString text = moneyText(c.value, ptBR);
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.value;
        bool ok = false;
        // The text holds only whole cents, so the value read back is compared with the rounded
        // one: 1234567.891 returns as 1234567.89, and -0.004 as 0.
        EXPECT_NEAR(moneyValue(text, ptBR, &ok), std::round(c.value * 100) / 100, 1e-9) << c.text;
        EXPECT_TRUE(ok);
    }
}

TEST(MoneyText, RejectsTextsThatAreNoAmount)
{
    for (const char* t : {"", "R$", "abc", "R$ 1,2,3"}) {
        // Starts true so that a failed parse which leaves the flag alone is caught.
        bool ok = true;
        EXPECT_EQ(moneyValue(QString::fromUtf8(t), ptBR, &ok), 0) << t;
        EXPECT_FALSE(ok) << t;
    }
}

TEST(Latin1Safe, ReplacesWhatLatin1CannotHold)
{
    EXPECT_EQ(latin1Safe(QStringLiteral("Conceição Ávila")), QStringLiteral("Conceição Ávila"));
    // The emoji takes two UTF-16 units but must give a single question mark.
    EXPECT_EQ(latin1Safe(QStringLiteral("Ana 😀 Silva")), QStringLiteral("Ana ? Silva"));
    EXPECT_EQ(latin1Safe(QStringLiteral("€ 5 — ok")), QStringLiteral("? 5 ? ok"));
}

TEST(ExtraiNumero, KeepsOnlyAsciiDigits)
{
    EXPECT_EQ(ExtraiNumero(QStringLiteral("123A")), QStringLiteral("123"));
    EXPECT_EQ(ExtraiNumero(QStringLiteral("1.234")), QStringLiteral("1234"));
    EXPECT_EQ(ExtraiNumero(QStringLiteral("S/N")), QString());
    EXPECT_EQ(ExtraiNumero(QString()), QString());
    EXPECT_EQ(ExtraiNumero(QStringLiteral("٣4")), QStringLiteral("4")); // Arabic-Indic digit is not ASCII
}
