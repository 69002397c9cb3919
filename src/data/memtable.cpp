/*
 * Keeps records as lists of strings in m_rows and shows them through m_view, the indices of the
 * rows the filter lets through, with m_pos as the cursor into m_view. Navigation and locate() move
 * only that cursor; reads and edits of the current record reach its row through currentRow().
 * open() resolves the filter text against the fields defined by then and builds the view. Writing
 * a value does not filter again: that waits for open(), setFilter() or setFiltered().
 */
#include "data/memtable.h"

#include "common/errors.h"

#include <QRegularExpression>

// Drops the records but keeps the field definitions and the filter, so the same structure can be
// opened again.
void MemTable::close()
{
    m_open = false;
    m_rows.clear();
    m_view.clear();
    m_pos = 0;
}

void MemTable::clearFields()
{
    close();
    m_fields.clear();
    m_terms.clear();
    m_filterText.clear();
}

void MemTable::addField(const QString& name, int size, Kind kind)
{
    m_fields.push_back({name, size, kind});
}

void MemTable::open()
{
    m_open = true;
    // A filter names fields: read it again against the current definitions.
    setFilter(m_filterText);
    rebuildView();
    m_pos = 0;
}

QStringList MemTable::fieldNames() const
{
    QStringList names;
    for (const Field& f : m_fields)
        names << f.name;
    return names;
}

int MemTable::fieldIndex(const QString& name) const
{
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    throw ConversionError(QStringLiteral("Campo '%1' não encontrado.").arg(name));
}

// Turns the cursor into an index of m_rows. It throws at the end of the view and on an empty one,
// which is what stops value(), setValue() and del() there.
int MemTable::currentRow() const
{
    if (m_pos < 0 || m_pos >= static_cast<int>(m_view.size()))
        throw ConversionError(QStringLiteral("Nenhum registro atual."));
    return m_view[m_pos];
}

void MemTable::append()
{
    m_rows.emplace_back(QStringList(fieldCount()));
    // A new record stays visible while it is edited, whatever the filter says, as datasets do.
    m_view.push_back(static_cast<int>(m_rows.size()) - 1);
    m_pos = static_cast<int>(m_view.size()) - 1;
}

void MemTable::insert()
{
    if (m_view.empty() || m_pos >= static_cast<int>(m_view.size())) {
        append();
        return;
    }
    // The new row takes the index of the current one, so view entries from there on go up by one
    // first. With m_view {0, 2} and m_pos 1, at is 2: the view becomes {0, 3}, then {0, 2, 3}, and
    // m_pos already points at the new row.
    const int at = m_view[m_pos];
    m_rows.insert(m_rows.begin() + at, QStringList(fieldCount()));
    for (int& v : m_view)
        if (v >= at)
            ++v;
    m_view.insert(m_view.begin() + m_pos, at);
}

void MemTable::del()
{
    const int row = currentRow();
    m_rows.erase(m_rows.begin() + row);
    m_view.erase(m_view.begin() + m_pos);
    // Rows behind the erased one have moved down. Deleting row 1 from the view {0, 1, 3} leaves
    // {0, 3}, corrected here to {0, 2}; m_pos stays 1 and so names the record that followed.
    for (int& v : m_view)
        if (v > row)
            --v;
}

void MemTable::first()
{
    m_pos = 0;
}

void MemTable::next()
{
    if (m_pos < static_cast<int>(m_view.size()))
        ++m_pos;
}

bool MemTable::eof() const
{
    return m_pos >= static_cast<int>(m_view.size());
}

int MemTable::recNo() const
{
    return eof() ? 0 : m_pos + 1;
}

bool MemTable::moveTo(int recNo)
{
    if (recNo < 1 || recNo > static_cast<int>(m_view.size()))
        return false;
    m_pos = recNo - 1;
    return true;
}

int MemTable::recordCount() const
{
    return static_cast<int>(m_view.size());
}

QString MemTable::value(const QString& field) const
{
    return m_rows[currentRow()][fieldIndex(field)];
}

QString MemTable::valueAt(int recNo, const QString& field) const
{
    if (recNo < 1 || recNo > static_cast<int>(m_view.size()))
        throw ConversionError(QStringLiteral("Nenhum registro atual."));
    return m_rows[m_view[recNo - 1]][fieldIndex(field)];
}

void MemTable::setValue(const QString& field, const QString& value)
{
    const int f = fieldIndex(field);
    const Field& def = m_fields[f];
    m_rows[currentRow()][f] = def.kind == Kind::Text ? value.left(def.size) : value;
}

int MemTable::setValuesByKey(const QString& keyField, const QStringList& fields,
                             const QHash<QString, QStringList>& values)
{
    // Every name is resolved before the first write, so an unknown field throws with no record
    // changed.
    const int key = fieldIndex(keyField);
    std::vector<int> columns;
    for (const QString& f : fields)
        columns.push_back(fieldIndex(f));
    int written = 0;
    for (QStringList& row : m_rows) {
        const auto it = values.constFind(row[key]);
        if (it == values.constEnd())
            continue;
        // A value list shorter than the fields fills only the leading columns; the others keep
        // what they had.
        for (size_t c = 0; c < columns.size() && qsizetype(c) < it->size(); ++c) {
            const Field& def = m_fields[size_t(columns[c])];
            row[columns[c]] =
                def.kind == Kind::Text ? it->at(qsizetype(c)).left(def.size) : it->at(qsizetype(c));
        }
        ++written;
    }
    return written;
}

std::vector<MemTable::Term> MemTable::parseFilter(const QString& text) const
{
    std::vector<Term> terms;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return terms;
    static const QRegularExpression orSplit(QStringLiteral("\\s+OR\\s+"),
                                            QRegularExpression::CaseInsensitiveOption);
    // Inside the quotes a doubled quote stands for one: 'A''B' yields the value A'B.
    static const QRegularExpression term(QStringLiteral("^\\s*(\\w+)\\s*=\\s*'((?:[^']|'')*)'\\s*$"));
    for (const QString& part : trimmed.split(orSplit)) {
        const auto m = term.match(part);
        if (!m.hasMatch())
            throw ConversionError(QStringLiteral("Filtro inválido: %1").arg(text));
        // Before any field is defined a term gets index -1, which matches no record; open() reads
        // the text again once the fields are there.
        terms.push_back({m_fields.empty() ? -1 : fieldIndex(m.captured(1)),
                         m.captured(2).replace(QLatin1String("''"), QLatin1String("'"))});
    }
    return terms;
}

void MemTable::setFilter(const QString& text)
{
    // Parsing comes first, so a text that cannot be read throws and leaves the old terms and text
    // in place.
    m_terms = parseFilter(text);
    m_filterText = text;
    if (m_open)
        rebuildView();
}

std::vector<QStringList> MemTable::select(const QString& filterText, const QStringList& fields) const
{
    const std::vector<Term> terms = parseFilter(filterText);
    std::vector<int> columns;
    for (const QString& f : fields)
        columns.push_back(fieldIndex(f));
    std::vector<QStringList> out;
    for (const QStringList& record : m_rows) {
        // The static passes() answers false for an empty term list, so an empty filter has to be
        // let through here.
        if (!terms.empty() && !passes(terms, record))
            continue;
        QStringList values;
        for (const int c : columns)
            values << record[c];
        out.push_back(values);
    }
    return out;
}

void MemTable::setFiltered(bool on)
{
    m_filtered = on;
    if (m_open)
        rebuildView();
}

bool MemTable::passes(const std::vector<Term>& terms, const QStringList& record)
{
    for (const Term& t : terms)
        if (t.field >= 0 && record[t.field].compare(t.value, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool MemTable::passes(const QStringList& record) const
{
    return !m_filtered || m_terms.empty() || passes(m_terms, record);
}

void MemTable::rebuildView()
{
    m_view.clear();
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (passes(m_rows[i]))
            m_view.push_back(static_cast<int>(i));
    m_pos = 0;
}

bool MemTable::locate(const QString& field, const QString& value)
{
    // The search starts at the top of the view, not at the cursor, and without a match the cursor
    // stays where it was.
    const int f = fieldIndex(field);
    for (size_t i = 0; i < m_view.size(); ++i) {
        if (m_rows[m_view[i]][f].compare(value, Qt::CaseInsensitive) == 0) {
            m_pos = static_cast<int>(i);
            return true;
        }
    }
    return false;
}
