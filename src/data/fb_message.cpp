/*
 * Translates between the program's values and the flat byte buffers that the Firebird client
 * exchanges with the server. For input, fbInputMetadata() picks a type and length from the values,
 * then fbFillInput() writes null flags and data at the offsets of that layout, so both must get
 * the same list in the same order. For output, fbReadRow() follows the statement's own layout and
 * turns the columns into QVariants. BLOBs travel apart from the message, which holds just their
 * id, so both directions need the attachment and an open transaction.
 */
#include "data/fb_message.h"

#include "common/errors.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>
#include <cstring>

using namespace Firebird;

namespace {

constexpr unsigned kCharSetOctets = 1;
constexpr unsigned kCharSetLatin1 = 21; // ISO8859_1
constexpr int kMaxVarchar = 32765;
constexpr int kBlobTextSubType = 1;
constexpr unsigned kSegment = 32768;

// Copies the bytes instead of casting the pointer, since reading a T through a cast byte pointer
// would break the language's aliasing rules.
template <typename T> T readAs(const unsigned char* p)
{
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

template <typename T> void writeAs(unsigned char* p, T v)
{
    std::memcpy(p, &v, sizeof(T));
}

// Stores the bytes as a new BLOB in pieces of at most kSegment and returns its id: 70000 bytes go
// as 32768, 32768 and 4464. Empty input writes no segment and gives an empty BLOB, not NULL.
ISC_QUAD writeBlob(FbStatus& st, IAttachment* attachment, ITransaction* transaction, const QByteArray& bytes)
{
    ISC_QUAD id{};
    IBlob* blob = attachment->createBlob(&st, transaction, &id, 0, nullptr);
    st.check();
    for (qsizetype pos = 0; pos < bytes.size() && !st.failed(); pos += kSegment) {
        const auto len = static_cast<unsigned>(qMin<qsizetype>(kSegment, bytes.size() - pos));
        blob->putSegment(&st, len, bytes.constData() + pos);
    }
    if (st.failed()) {
        // The cancel gets a status of its own, so the error that stopped the writing stays in st
        // for check() to throw.
        FbStatus cancel;
        blob->cancel(&cancel);
        // A successful cancel() or close() gives up the interface by itself; release() is for the
        // case where it failed.
        if (cancel.failed())
            blob->release();
        st.check();
    }
    blob->close(&st);
    if (st.failed())
        blob->release();
    st.check();
    return id;
}

// Collects data until getSegment() reports something else. End of data and failure both leave the
// loop, and st.failed() tells them apart afterwards.
QByteArray readBlob(FbStatus& st, IAttachment* attachment, ITransaction* transaction, ISC_QUAD id)
{
    IBlob* blob = attachment->openBlob(&st, transaction, &id, 0, nullptr);
    st.check();
    QByteArray bytes;
    char chunk[kSegment];
    for (;;) {
        unsigned got = 0;
        const int r = blob->getSegment(&st, sizeof(chunk), chunk, &got);
        // RESULT_SEGMENT means that the segment was longer than the chunk and its rest comes with
        // the next call, so these bytes count too.
        if (r != IStatus::RESULT_OK && r != IStatus::RESULT_SEGMENT)
            break;
        bytes.append(chunk, got);
    }
    if (st.failed()) {
        const QString text = st.message();
        blob->release();
        throw DbError(text);
    }
    blob->close(&st);
    if (st.failed())
        blob->release();
    st.check();
    return bytes;
}

QTime decodeTime(ISC_TIME t)
{
    unsigned h = 0, m = 0, s = 0, frac = 0;
    fbUtil()->decodeTime(t, &h, &m, &s, &frac);
    // The library gives the fraction in ten-thousandths of a second and QTime takes milliseconds:
    // 1234 becomes 123.
    return QTime(int(h), int(m), int(s), int(frac / 10));
}

QDate decodeDate(ISC_DATE d)
{
    unsigned y = 0, m = 0, day = 0;
    fbUtil()->decodeDate(d, &y, &m, &day);
    return QDate(int(y), int(m), int(day));
}

// The scale is a power of ten, negative for decimals: 12345 with scale -2 becomes the double
// 123.45. With scale 0 the value stays an exact qint64.
QVariant scaled(qint64 v, int scale)
{
    if (scale == 0)
        return QVariant::fromValue(v);
    return double(v) * std::pow(10.0, scale);
}

// CHAR comes padded with blanks.
int trimmedLength(const unsigned char* p, int len)
{
    // A value of blanks alone shrinks to length 0 and reads as an empty text, not as NULL.
    while (len > 0 && p[len - 1] == ' ')
        --len;
    return len;
}

QString latin1(const unsigned char* p, int len)
{
    return QString::fromLatin1(reinterpret_cast<const char*>(p), len);
}

} // namespace

IMessageMetadata* fbInputMetadata(FbStatus& st, const std::vector<const FbParam*>& values)
{
    IMetadataBuilder* b = fbMaster()->getMetadataBuilder(&st, static_cast<unsigned>(values.size()));
    st.check();
    for (unsigned i = 0; i < values.size() && !st.failed(); ++i) {
        const FbParam& v = *values[i];
        switch (v.kind) {
        case FbParam::Kind::Null:
        case FbParam::Kind::Text:
            // Adding 1 to a type code marks the field as nullable. A NULL carries no type of its
            // own, so it is described as a VARCHAR; the minimum length of 1 gives it, and an empty
            // text, a field of nonzero size.
            b->setType(&st, i, SQL_VARYING + 1);
            b->setLength(&st, i, static_cast<unsigned>(qMax<qsizetype>(1, v.text.size())));
            b->setCharSet(&st, i, kCharSetLatin1);
            break;
        case FbParam::Kind::Int:
        case FbParam::Kind::Currency:
            b->setType(&st, i, SQL_INT64 + 1);
            b->setLength(&st, i, sizeof(ISC_INT64));
            // Scale -4 matches the factor of 10000 in setCurrency(): the integer 123400 stands for
            // 12.34.
            b->setScale(&st, i, v.kind == FbParam::Kind::Currency ? -4 : 0);
            break;
        case FbParam::Kind::Double:
            b->setType(&st, i, SQL_DOUBLE + 1);
            b->setLength(&st, i, sizeof(double));
            break;
        case FbParam::Kind::BlobText:
            b->setType(&st, i, SQL_BLOB + 1);
            // The field holds the BLOB's id, so its length is the same whatever the size of the
            // text.
            b->setLength(&st, i, sizeof(ISC_QUAD));
            b->setSubType(&st, i, kBlobTextSubType);
            b->setCharSet(&st, i, kCharSetLatin1);
            break;
        }
    }
    IMessageMetadata* meta = st.failed() ? nullptr : b->getMetadata(&st);
    // The builder is released before check() can throw, so a failure does not leak it.
    b->release();
    st.check();
    return meta;
}

// Expects the layout made by fbInputMetadata() for these same values and a buffer of at least its
// message length.
void fbFillInput(FbStatus& st, IAttachment* attachment, ITransaction* transaction, IMessageMetadata* meta,
                 const std::vector<const FbParam*>& values, unsigned char* buffer)
{
    for (unsigned i = 0; i < values.size(); ++i) {
        const FbParam& v = *values[i];
        unsigned char* p = buffer + meta->getOffset(&st, i);
        // The null flag is a field apart from the data: -1 says NULL, 0 says that a value is
        // present.
        writeAs<ISC_SHORT>(buffer + meta->getNullOffset(&st, i), v.kind == FbParam::Kind::Null ? -1 : 0);
        st.check();
        switch (v.kind) {
        case FbParam::Kind::Null:
            writeAs<ISC_USHORT>(p, 0);
            break;
        case FbParam::Kind::Text:
            // A VARCHAR begins with a 16-bit byte count, in which 70000 would turn into 4464, so
            // the length is tested before it is narrowed. Longer texts have to be bound with
            // setBlobText().
            if (v.text.size() > kMaxVarchar)
                throw DbError(
                    QStringLiteral("Texto longo demais para um parâmetro (%1 bytes).").arg(v.text.size()));
            writeAs<ISC_USHORT>(p, static_cast<ISC_USHORT>(v.text.size()));
            std::memcpy(p + sizeof(ISC_USHORT), v.text.constData(), static_cast<size_t>(v.text.size()));
            break;
        case FbParam::Kind::Int:
        case FbParam::Kind::Currency:
            writeAs<ISC_INT64>(p, v.integer);
            break;
        case FbParam::Kind::Double:
            writeAs<double>(p, v.number);
            break;
        case FbParam::Kind::BlobText:
            // The new BLOB's id is valid in the transaction that created it, so this must be the
            // one that then runs the statement.
            writeAs<ISC_QUAD>(p, writeBlob(st, attachment, transaction, v.text));
            break;
        }
    }
}

// Takes the column aliases in upper case, the form in which FbStatement::value() looks them up. A
// statement without output columns gives an empty list.
QStringList fbFieldNames(FbStatus& st, IMessageMetadata* meta)
{
    QStringList names;
    const unsigned n = meta->getCount(&st);
    for (unsigned i = 0; i < n && !st.failed(); ++i)
        names << QString::fromLatin1(meta->getAlias(&st, i)).toUpper();
    st.check();
    return names;
}

QVariantList fbReadRow(FbStatus& st, IAttachment* attachment, ITransaction* transaction,
                       IMessageMetadata* meta, const unsigned char* buffer)
{
    QVariantList row;
    const unsigned n = meta->getCount(&st);
    for (unsigned i = 0; i < n; ++i) {
        // Drops the nullable bit, so that SQL_LONG and SQL_LONG + 1 reach the same case.
        const unsigned type = meta->getType(&st, i) & ~1u;
        const unsigned char* p = buffer + meta->getOffset(&st, i);
        const bool null = readAs<ISC_SHORT>(buffer + meta->getNullOffset(&st, i)) != 0;
        const int scale = meta->getScale(&st, i);
        const unsigned charSet = meta->getCharSet(&st, i);
        const unsigned length = meta->getLength(&st, i);
        st.check();
        // Tested before decoding, since the data bytes of a NULL mean nothing. The invalid
        // QVariant is what isNull() recognises.
        if (null) {
            row << QVariant();
            continue;
        }
        switch (type) {
        case SQL_TEXT: {
            // OCTETS is binary: a trailing byte equal to a blank is data, so nothing is trimmed or
            // decoded.
            if (charSet == kCharSetOctets)
                row << QByteArray(reinterpret_cast<const char*>(p), int(length));
            else
                row << latin1(p, trimmedLength(p, int(length)));
            break;
        }
        case SQL_VARYING: {
            // The first two bytes give the length in use and the text follows them. Trailing
            // blanks were stored as part of the value and are kept, unlike those of a CHAR.
            const int len = readAs<ISC_USHORT>(p);
            if (charSet == kCharSetOctets)
                row << QByteArray(reinterpret_cast<const char*>(p + 2), len);
            else
                row << latin1(p + 2, len);
            break;
        }
        case SQL_SHORT:
            row << scaled(readAs<ISC_SHORT>(p), scale);
            break;
        case SQL_LONG:
            row << scaled(readAs<ISC_LONG>(p), scale);
            break;
        case SQL_INT64:
            row << scaled(readAs<ISC_INT64>(p), scale);
            break;
        case SQL_FLOAT:
            row << double(readAs<float>(p));
            break;
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            row << readAs<double>(p);
            break;
        case SQL_TYPE_DATE:
            row << decodeDate(readAs<ISC_DATE>(p));
            break;
        case SQL_TYPE_TIME:
            row << decodeTime(readAs<ISC_TIME>(p));
            break;
        case SQL_TIMESTAMP: {
            const auto ts = readAs<ISC_TIMESTAMP>(p);
            row << QDateTime(decodeDate(ts.timestamp_date), decodeTime(ts.timestamp_time));
            break;
        }
        case SQL_BOOLEAN:
            row << (*p != 0);
            break;
        case SQL_BLOB: {
            // The content is fetched now, while the transaction is open; execute() may end its own
            // transaction as soon as the rows are read.
            const QByteArray bytes = readBlob(st, attachment, transaction, readAs<ISC_QUAD>(p));
            if (meta->getSubType(&st, i) == kBlobTextSubType && charSet != kCharSetOctets)
                row << QString::fromLatin1(bytes);
            else
                row << bytes;
            break;
        }
        default:
            throw DbError(QStringLiteral("Tipo de coluna não suportado (%1).").arg(type));
        }
    }
    return row;
}
