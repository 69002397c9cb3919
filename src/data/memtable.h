#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

// The in-memory table the windows work on: run-time field definitions, a current record, a
// filtered view and case-insensitive filter texts of the form  STATUS = 'A' OR STATUS = 'B' .
// Every field is text of a maximum length; longer values are cut, except money fields (an amount
// cut short is a wrong amount) and memo fields, which keep the whole text.
class MemTable {
public:
    enum class Kind { Text, Money, Memo };

    // Structure.
    void close();
    void clearFields();
    void addField(const QString& name, int size, Kind kind = Kind::Text);
    void open();
    bool isOpen() const { return m_open; }
    int fieldCount() const { return static_cast<int>(m_fields.size()); }
    QStringList fieldNames() const;

    // Editing. append() adds an empty record at the end, insert() one before the current record;
    // both make it current. Values are written at once; post() ends the edit.
    void append();
    void insert();
    void post() {}
    // Deletes the current record; the record that followed becomes current (end of view if none).
    void del();

    // Navigation within the filtered view.
    void first();
    void next();
    bool eof() const;
    // 1-based number of the current record in the view; 0 when there is none.
    int recNo() const;
    // Moves to the record with that 1-based number in the view; false when there is none.
    bool moveTo(int recNo);
    int recordCount() const;

    QString value(const QString& field) const;
    // A field of record `recNo` (1-based) of the view, read without moving the current record, so
    // painting a row never changes which order the load or the hand-off would read.
    QString valueAt(int recNo, const QString& field) const;
    void setValue(const QString& field, const QString& value);
    // Writes `values[key]` under `fields` into every record, shown by the filter or not, whose
    // `keyField` is a key of `values`; returns how many records were written. As with setValue, the
    // view is not filtered again, and the current record stays where it is.
    int setValuesByKey(const QString& keyField, const QStringList& fields,
                       const QHash<QString, QStringList>& values);

    // Filter: a text of  FIELD = 'value'  terms joined by OR, compared without regard to case.
    // An empty text with filtering on lets every record through. Throws ConversionError on a
    // text it cannot read.
    void setFilter(const QString& text);
    QString filter() const { return m_filterText; }
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }

    // Moves to the first record of the view whose field equals the value, ignoring case.
    bool locate(const QString& field, const QString& value);

    // The records another filter text would let through, whatever filter is on now, each as the
    // values of the named fields; the view and the current record stay as they are.
    std::vector<QStringList> select(const QString& filterText, const QStringList& fields) const;

private:
    struct Field {
        QString name;
        int size;
        Kind kind;
    };
    struct Term {
        int field;
        QString value;
    };
    int fieldIndex(const QString& name) const;
    std::vector<Term> parseFilter(const QString& text) const;
    static bool passes(const std::vector<Term>& terms, const QStringList& record);
    bool passes(const QStringList& record) const;
    void rebuildView();
    int currentRow() const;

    std::vector<Field> m_fields;
    std::vector<QStringList> m_rows;
    std::vector<int> m_view; // indices into m_rows that pass the filter
    int m_pos = 0;           // position in m_view; == m_view.size() means end
    bool m_open = false;
    bool m_filtered = false;
    QString m_filterText;
    std::vector<Term> m_terms;
};
