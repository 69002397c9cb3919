#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

// A small JSON reader that keeps every number exactly as written. The hub's ids are numbers of up
// to 19 digits; a double (and so QJsonDocument) would turn them into approximations or 8812.0.
namespace jsontext {

struct Value {
    enum class Type { Null, Bool, Number, String, Array, Object };
    Type type = Type::Null;
    bool boolean = false;
    QString text;              // a string's decoded contents, or a number's exact source text
    std::vector<Value> items;  // Array
    std::vector<QString> keys; // Object: member keys and values, in source order
    std::vector<Value> values;

    bool isObject() const { return type == Type::Object; }
    bool isArray() const { return type == Type::Array; }
    // The last member with this key (a repeated key: the last one counts), or nullptr.
    const Value* member(const QString& key) const;
};

// Parses one JSON value (RFC 8259) surrounded by optional white space. Returns false for empty or
// malformed text and for nesting deeper than 256 levels.
bool parse(std::string_view text, Value& out);

// The same text without insignificant white space: member order, number texts and string escapes
// are kept as received. Returns false (and an empty result) when the text is not JSON.
bool compact(std::string_view text, QByteArray& out);

// `value` as the contents of a JSON string: quotes, backslashes and control characters escaped.
QString escapeString(const QString& value);

} // namespace jsontext
