#include "data/fb_params.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* sql;
    const char* positional;
    QStringList names;
};

const Case kCases[] = {
    Case{"SELECT CODIGO FROM PEDIDOSWEB WHERE ORDER_ID = :ORDERID AND CANCELADO <> 'Y'",
         "SELECT CODIGO FROM PEDIDOSWEB WHERE ORDER_ID = ? AND CANCELADO <> 'Y'",
         {"ORDERID"}},
    // The same name twice, in any letter case, binds the same value twice.
    Case{"VALUES (:Cliente, :CLIENTE, :email)", "VALUES (?, ?, ?)", {"CLIENTE", "CLIENTE", "EMAIL"}},
    Case{"WHERE A=:A_1$x", "WHERE A=?", {"A_1$X"}},
    // Quoted text, quoted names and comments are left alone.
    Case{"SELECT ':X', 'it''s :Y' FROM T WHERE A = :Z", "SELECT ':X', 'it''s :Y' FROM T WHERE A = ?", {"Z"}},
    Case{"SELECT \"A:B\" FROM T WHERE B = :B", "SELECT \"A:B\" FROM T WHERE B = ?", {"B"}},
    Case{
        "SELECT 1 -- :X\nFROM T /* :Y */ WHERE C = :C", "SELECT 1 -- :X\nFROM T /* :Y */ WHERE C = ?", {"C"}},
    // A colon that starts no name stays.
    Case{"SELECT '10:30', 5 : 2, :1 FROM T", "SELECT '10:30', 5 : 2, :1 FROM T", {}},
    Case{"INSERT INTO T VALUES (:NOME)", "INSERT INTO T VALUES (?)", {"NOME"}},
};

TEST(FbParamsTest, NamedParametersBecomePositional)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.sql);
        const FbPositionalSql r = fbPositionalSql(QString::fromUtf8(c.sql));
        EXPECT_EQ(r.sql, QString::fromUtf8(c.positional));
        EXPECT_EQ(r.positions, c.names);
    }
}

} // namespace
