#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

class FbConnection;

namespace Firebird {
class IStatement;
class IMessageMetadata;
} // namespace Firebird

// A value bound to a named parameter.
struct FbParam {
    enum class Kind { Null, Text, Int, Double, Currency, BlobText };
    Kind kind = Kind::Null;
    QByteArray text; // Latin-1 bytes of Text and BlobText
    qint64 integer = 0;
    double number = 0;
};

// One SQL statement on a connection: prepared once, run many times with values bound by name.
// Texts travel as Latin-1; a character that Latin-1 cannot hold becomes "?". A text bound to a
// DATE, TIME or TIMESTAMP column is converted by the server ("03-05-2024" is 5 March 2024).
// The rows of a SELECT, or the values of a RETURNING clause, are read in full by execute() and
// stay available until the next execute() or prepare(). Every call throws DbError with the
// server's message on failure.
class FbStatement {
public:
    explicit FbStatement(FbConnection& connection);
    ~FbStatement();
    FbStatement(const FbStatement&) = delete;
    FbStatement& operator=(const FbStatement&) = delete;

    // Prepares SQL with :NAME parameters (see fb_params.h); the bound values are cleared.
    void prepare(const QString& sql);
    bool prepared() const { return m_statement != nullptr; }
    // The distinct parameter names, upper-case, in order of first appearance.
    QStringList paramNames() const;

    void setText(const QString& name, const QString& value);
    void setInt(const QString& name, qint64 value);
    void setDouble(const QString& name, double value);
    // Fixed point with four decimals (rounded), for NUMERIC money columns.
    void setCurrency(const QString& name, double value);
    void setNull(const QString& name);
    // Text into a BLOB SUB_TYPE TEXT, of any length.
    void setBlobText(const QString& name, const QString& value);
    void clearParams() { m_values.clear(); }

    // Runs the statement in the connection's transaction, or in one of its own committed at once
    // (rolled back when the statement fails). Every parameter must have been bound.
    void execute();
    // prepare() and execute() in one, for a statement without parameters.
    void execute(const QString& sql);

    // The rows read by the last execute(), with a current row like a table.
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    bool eof() const { return m_current >= m_rows.size(); }
    void first() { m_current = 0; }
    void next();
    QStringList fieldNames() const { return m_fields; }
    // The field of the current row: QString, qint64, double (also scaled numbers), QDate, QTime,
    // QDateTime, bool, QByteArray (OCTETS), a text BLOB as QString; an invalid QVariant for NULL.
    QVariant value(const QString& field) const;
    bool isNull(const QString& field) const { return !value(field).isValid(); }
    QString asString(const QString& field) const { return value(field).toString(); }
    qint64 asInt(const QString& field) const { return value(field).toLongLong(); }
    double asDouble(const QString& field) const { return value(field).toDouble(); }

    // For FbConnection: its attachment is closing or gone.
    void unprepare();
    void connectionGone() { m_connection = nullptr; }

private:
    FbConnection& connection() const;
    void bind(const QString& name, const FbParam& value);

    FbConnection* m_connection;
    Firebird::IStatement* m_statement = nullptr;
    Firebird::IMessageMetadata* m_output = nullptr;
    bool m_hasCursor = false;
    QStringList m_positions;
    QHash<QString, FbParam> m_values;
    QStringList m_fields;
    std::vector<QVariantList> m_rows;
    size_t m_current = 0;
};
