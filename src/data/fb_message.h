#pragma once

#include "data/fb_statement.h"
#include "data/fb_status.h"

#include <memory>
#include <vector>

// Messages between the statement and the client library: the input message built from the bound
// values (types of our choosing; the server converts them to the columns' types) and the
// decoding of an output row.

// A buffer aligned for every field type of a message.
class FbBuffer {
public:
    explicit FbBuffer(unsigned size) : m_data(new double[size / sizeof(double) + 1]()) {}
    unsigned char* data() { return reinterpret_cast<unsigned char*>(m_data.get()); }

private:
    std::unique_ptr<double[]> m_data;
};

// The input message's layout for the values, one per "?" in order. The caller releases it.
Firebird::IMessageMetadata* fbInputMetadata(FbStatus& st, const std::vector<const FbParam*>& values);

// Writes the values into the buffer; text BLOBs are created in the transaction.
void fbFillInput(FbStatus& st, Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                 Firebird::IMessageMetadata* meta, const std::vector<const FbParam*>& values,
                 unsigned char* buffer);

QStringList fbFieldNames(FbStatus& st, Firebird::IMessageMetadata* meta);

// One output row; BLOBs are read in the transaction.
QVariantList fbReadRow(FbStatus& st, Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                       Firebird::IMessageMetadata* meta, const unsigned char* buffer);
