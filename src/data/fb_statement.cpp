/*
 * Runs SQL with named parameters and keeps the whole result in memory. prepare() turns the names
 * into positions, gets the statement and its output layout, and notes whether it opens a cursor.
 * The set methods store values by name; execute() lines them up with the positions, runs the
 * statement and moves the decoded rows into m_rows, where next() and value() read them. Both
 * server steps use the connection's transaction if there is one, else a short one of their own.
 */
#include "data/fb_statement.h"

#include "common/errors.h"
#include "common/text.h"
#include "data/fb_connection.h"
#include "data/fb_message.h"
#include "data/fb_params.h"

#include <cmath>

using namespace Firebird;

namespace {

QByteArray latin1Bytes(const QString& text)
{
    return latin1Safe(text).toLatin1();
}

// Clears the caller's pointer too, so a second call does nothing. execute() relies on this when
// the commit fails after the input layout was already released.
void releaseMeta(IMessageMetadata*& meta)
{
    if (meta)
        meta->release();
    meta = nullptr;
}

} // namespace

FbStatement::FbStatement(FbConnection& connection) : m_connection(&connection)
{
    connection.attach(this);
}

// The connection is told only if it still exists: connectionGone() has cleared the pointer
// otherwise.
FbStatement::~FbStatement()
{
    unprepare();
    if (m_connection)
        m_connection->detach(this);
}

FbConnection& FbStatement::connection() const
{
    if (!m_connection || !m_connection->connected())
        throw DbError(QStringLiteral("A conexão com o banco de dados não está aberta."));
    return *m_connection;
}

// Drops the statement and its rows but leaves the bound values, which prepare() clears itself.
// Errors are swallowed because the destructor calls this, and an exception leaving it would end
// the program.
void FbStatement::unprepare()
{
    releaseMeta(m_output);
    m_rows.clear();
    m_fields.clear();
    m_current = 0;
    if (!m_statement)
        return;
    IStatement* s = m_statement;
    // Cleared before the call, so the object counts as unprepared even if freeing fails.
    m_statement = nullptr;
    try {
        fbRun(
            [s] {
                FbStatus st;
                s->free(&st);
                // A statement of a connection that has gone cannot be freed on the server.
                if (st.failed())
                    s->release();
            },
            m_connection ? m_connection->attachment() : nullptr);
    } catch (...) {
    }
}

void FbStatement::prepare(const QString& sql)
{
    unprepare();
    m_values.clear();
    FbConnection& c = connection();
    const FbPositionalSql positional = fbPositionalSql(sql);
    const QByteArray text = latin1Bytes(positional.sql);
    c.run([&] {
        FbStatus st;
        ITransaction* own = c.transaction() ? nullptr : c.newTransaction();
        IStatement* s = c.attachment()->prepare(&st, own ? own : c.transaction(), 0, text.constData(),
                                                SQL_DIALECT_V6, IStatement::PREPARE_PREFETCH_METADATA);
        if (own) {
            // The commit has its own status, so that an error from prepare() is still in st for
            // the check below. A successful commit gives up the transaction's interface; release()
            // covers a failed one.
            FbStatus end;
            own->commit(&end);
            if (end.failed())
                own->release();
        }
        st.check();
        m_statement = s;
        m_output = s->getOutputMetadata(&st);
        // Decides how execute() runs it: through a cursor with many rows, or directly with at most
        // one row of returned values.
        m_hasCursor = (s->getFlags(&st) & IStatement::FLAG_HAS_CURSOR) != 0;
        m_fields = fbFieldNames(st, m_output);
        st.check();
    });
    m_positions = positional.positions;
}

QStringList FbStatement::paramNames() const
{
    QStringList names;
    for (const QString& n : m_positions)
        if (!names.contains(n))
            names << n;
    return names;
}

// Stores one value per name, whatever the number of places it is used in; binding again replaces
// it. An unknown name is refused here, before anything reaches the server.
void FbStatement::bind(const QString& name, const FbParam& value)
{
    const QString key = name.toUpper();
    if (!m_positions.contains(key))
        throw DbError(QStringLiteral("Parâmetro %1 não existe no comando.").arg(name));
    m_values.insert(key, value);
}

void FbStatement::setText(const QString& name, const QString& value)
{
    FbParam p;
    p.kind = FbParam::Kind::Text;
    p.text = latin1Bytes(value);
    bind(name, p);
}

void FbStatement::setInt(const QString& name, qint64 value)
{
    FbParam p;
    p.kind = FbParam::Kind::Int;
    p.integer = value;
    bind(name, p);
}

void FbStatement::setDouble(const QString& name, double value)
{
    FbParam p;
    p.kind = FbParam::Kind::Double;
    p.number = value;
    bind(name, p);
}

void FbStatement::setCurrency(const QString& name, double value)
{
    FbParam p;
    p.kind = FbParam::Kind::Currency;
    // 12.34567 becomes 123457, which the server reads with scale -4 as 12.3457.
    p.integer = std::llround(value * 10000.0);
    bind(name, p);
}

void FbStatement::setNull(const QString& name)
{
    bind(name, FbParam{});
}

void FbStatement::setBlobText(const QString& name, const QString& value)
{
    FbParam p;
    p.kind = FbParam::Kind::BlobText;
    p.text = latin1Bytes(value);
    bind(name, p);
}

void FbStatement::execute(const QString& sql)
{
    prepare(sql);
    execute();
}

void FbStatement::execute()
{
    if (!m_statement)
        throw DbError(QStringLiteral("Comando não preparado."));
    FbConnection& c = connection();
    std::vector<const FbParam*> values;
    // Builds one pointer per "?", so :A, :B, :A gives three, the first and last to the same value.
    // They point into m_values, which must not change until the run is over.
    for (const QString& name : m_positions) {
        const auto it = m_values.constFind(name);
        if (it == m_values.constEnd())
            throw DbError(QStringLiteral("Parâmetro %1 sem valor.").arg(name));
        values.push_back(&it.value());
    }
    // The old rows go before the run, so after a failure there is no current row instead of a
    // stale one.
    m_rows.clear();
    m_current = 0;

    // Rows gather here and reach m_rows only once the run, with its own commit if it has one, has
    // succeeded.
    std::vector<QVariantList> rows;
    c.run([&] {
        FbStatus st;
        ITransaction* own = c.transaction() ? nullptr : c.newTransaction();
        ITransaction* t = own ? own : c.transaction();
        IMessageMetadata* in = nullptr;
        try {
            in = fbInputMetadata(st, values);
            FbBuffer input(in->getMessageLength(&st));
            fbFillInput(st, c.attachment(), t, in, values, input.data());
            FbBuffer output(m_output->getMessageLength(&st));
            st.check();
            if (m_hasCursor) {
                IResultSet* rs = m_statement->openCursor(&st, t, in, input.data(), m_output, 0);
                st.check();
                try {
                    // One output buffer serves the whole loop, so a row is decoded before the next
                    // fetch overwrites it. The loop also ends on an error, which the check after
                    // it throws.
                    while (rs->fetchNext(&st, output.data()) == IStatus::RESULT_OK)
                        rows.push_back(fbReadRow(st, c.attachment(), t, m_output, output.data()));
                } catch (...) {
                    rs->release();
                    throw;
                }
                // close() is skipped after a failed fetch, as it would overwrite the error in st.
                if (!st.failed())
                    rs->close(&st);
                if (st.failed())
                    rs->release();
                st.check();
            } else {
                const bool returns = m_output->getCount(&st) > 0;
                m_statement->execute(&st, t, in, input.data(), returns ? m_output : nullptr,
                                     returns ? output.data() : nullptr);
                st.check();
                if (returns)
                    rows.push_back(fbReadRow(st, c.attachment(), t, m_output, output.data()));
            }
            releaseMeta(in);
            if (own) {
                // A failed commit throws into the handler below, which rolls the transaction back.
                own->commit(&st);
                st.check();
            }
        } catch (...) {
            releaseMeta(in);
            if (own) {
                // A separate status for the rollback; the exception thrown on is still the first
                // one.
                FbStatus undo;
                own->rollback(&undo);
                if (undo.failed())
                    own->release();
            }
            throw;
        }
    });
    m_rows = std::move(rows);
}

// Stops one past the last row, where eof() is true; further calls change nothing.
void FbStatement::next()
{
    if (m_current < m_rows.size())
        ++m_current;
}

// If two columns share an alias, the first one is found. Reading with no current row throws
// instead of passing for a NULL.
QVariant FbStatement::value(const QString& field) const
{
    const int i = m_fields.indexOf(field.toUpper());
    if (i < 0)
        throw DbError(QStringLiteral("Campo %1 não encontrado.").arg(field));
    if (eof())
        throw DbError(QStringLiteral("Não há registro para ler o campo %1.").arg(field));
    return m_rows[m_current][i];
}
