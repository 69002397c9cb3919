/*
 * Parses JSON by recursive descent into a tree of Value, and rewrites JSON text without its white
 * space. The parser moves one position forward through the text, looks at one character to choose
 * the rule, and gives up at the first mismatch. Numbers stay as source text throughout, so no
 * digit is lost. Compacting runs the full parser first and discards the tree, because its own
 * copying loop relies on the text being valid.
 */
#include "hub/json_text.h"

namespace jsontext {

namespace {

// Each nested value costs stack frames (value, then object or array, then value again), so the
// bound keeps a deeply nested text from exhausting the stack.
constexpr int kMaxDepth = 256;

// Holds a view, not a copy: the text must outlive the parser. A method returning false may leave
// the position and its output half advanced, and nothing backtracks, so a failure has to end the
// whole parse.
class Parser {
public:
    explicit Parser(std::string_view text) : m_s(text) {}

    bool document(Value& out)
    {
        skipSpace();
        if (!value(out, 0))
            return false;
        skipSpace();
        // Anything left after the value makes the text invalid, as in "{} x".
        return m_pos == m_s.size();
    }

private:
    std::string_view m_s;
    size_t m_pos = 0;

    bool atEnd() const { return m_pos >= m_s.size(); }
    // The end reads as a NUL, which matches no expected character, so callers need no separate end
    // check. An empty text thus falls through to number() and is refused there.
    char peek() const { return atEnd() ? '\0' : m_s[m_pos]; }

    void skipSpace()
    {
        while (!atEnd()) {
            const char c = m_s[m_pos];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                break;
            ++m_pos;
        }
    }

    bool literal(std::string_view word)
    {
        if (m_s.substr(m_pos, word.size()) != word)
            return false;
        m_pos += word.size();
        return true;
    }

    // Expects white space to be skipped already and stops right behind the value. The outermost
    // value has depth 0, and each object or array passes depth + 1 to its contents.
    bool value(Value& out, int depth)
    {
        if (depth > kMaxDepth)
            return false;
        switch (peek()) {
        case '{':
            return object(out, depth);
        case '[':
            return array(out, depth);
        case '"':
            out.type = Value::Type::String;
            return string(out.text);
        case 't':
            out.type = Value::Type::Bool;
            out.boolean = true;
            return literal("true");
        case 'f':
            out.type = Value::Type::Bool;
            out.boolean = false;
            return literal("false");
        case 'n':
            out.type = Value::Type::Null;
            return literal("null");
        default:
            out.type = Value::Type::Number;
            return number(out.text);
        }
    }

    bool object(Value& out, int depth)
    {
        out.type = Value::Type::Object;
        ++m_pos;
        skipSpace();
        if (peek() == '}') {
            ++m_pos;
            return true;
        }
        for (;;) {
            skipSpace();
            if (peek() != '"')
                return false;
            QString key;
            if (!string(key))
                return false;
            skipSpace();
            if (peek() != ':')
                return false;
            ++m_pos;
            skipSpace();
            Value v;
            if (!value(v, depth + 1))
                return false;
            // Pushed together, so keys[i] always belongs to values[i]; member() relies on this.
            // Repeated keys are all kept.
            out.keys.push_back(std::move(key));
            out.values.push_back(std::move(v));
            skipSpace();
            if (peek() == ',') {
                ++m_pos;
                // The next round insists on a quote, so a trailing comma as in {"a":1,} is
                // refused.
                continue;
            }
            if (peek() == '}') {
                ++m_pos;
                return true;
            }
            return false;
        }
    }

    bool array(Value& out, int depth)
    {
        out.type = Value::Type::Array;
        ++m_pos;
        skipSpace();
        if (peek() == ']') {
            ++m_pos;
            return true;
        }
        for (;;) {
            skipSpace();
            Value v;
            if (!value(v, depth + 1))
                return false;
            out.items.push_back(std::move(v));
            skipSpace();
            if (peek() == ',') {
                ++m_pos;
                // The next round must find a value, so "[1,]" fails: the bracket reaches number(),
                // which finds no digit.
                continue;
            }
            if (peek() == ']') {
                ++m_pos;
                return true;
            }
            return false;
        }
    }

    bool digits()
    {
        const size_t start = m_pos;
        while (!atEnd() && m_s[m_pos] >= '0' && m_s[m_pos] <= '9')
            ++m_pos;
        return m_pos > start;
    }

    // Checks the grammar and copies the matched characters without converting them: "-12.50e3"
    // stays exactly that. A leading zero ends the integer part, so from "01" only "0" is taken and
    // the leftover "1" makes the caller fail.
    bool number(QString& out)
    {
        const size_t start = m_pos;
        if (peek() == '-')
            ++m_pos;
        if (peek() == '0')
            ++m_pos;
        else if (!digits())
            return false;
        if (peek() == '.') {
            ++m_pos;
            if (!digits())
                return false;
        }
        if (peek() == 'e' || peek() == 'E') {
            ++m_pos;
            if (peek() == '+' || peek() == '-')
                ++m_pos;
            if (!digits())
                return false;
        }
        out = QString::fromLatin1(m_s.data() + start, static_cast<qsizetype>(m_pos - start));
        return true;
    }

    // Reads exactly four hex digits, shifting in four bits for each: "00e9" gives 0, 0, 0xE, 0xE9.
    bool hex4(char16_t& out)
    {
        if (m_pos + 4 > m_s.size())
            return false;
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_s[m_pos++];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= unsigned(c - 'A' + 10);
            else
                return false;
        }
        out = static_cast<char16_t>(v);
        return true;
    }

    // Raw runs are decoded as UTF-8 (invalid bytes become U+FFFD); escapes are applied.
    bool string(QString& out)
    {
        ++m_pos;
        out.clear();
        // Start of the plain characters not yet copied. They are decoded a run at a time, so a
        // multi-byte UTF-8 sequence is never split. For a\nb the run "a" is flushed at the
        // backslash, the line feed is appended, and a new run starts at "b".
        size_t run = m_pos;
        auto flush = [&] {
            if (m_pos > run)
                out += QString::fromUtf8(m_s.data() + run, static_cast<qsizetype>(m_pos - run));
        };
        for (;;) {
            if (atEnd())
                return false;
            // Unsigned, because with a signed char the bytes of non-ASCII characters would be
            // negative and fail the control character check below.
            const unsigned char c = static_cast<unsigned char>(m_s[m_pos]);
            if (c == '"') {
                flush();
                ++m_pos;
                return true;
            }
            if (c < 0x20)
                return false;
            if (c != '\\') {
                ++m_pos;
                continue;
            }
            flush();
            ++m_pos;
            if (atEnd())
                return false;
            const char e = m_s[m_pos++];
            switch (e) {
            case '"':
                out += QLatin1Char('"');
                break;
            case '\\':
                out += QLatin1Char('\\');
                break;
            case '/':
                out += QLatin1Char('/');
                break;
            case 'b':
                out += QLatin1Char('\b');
                break;
            case 'f':
                out += QLatin1Char('\f');
                break;
            case 'n':
                out += QLatin1Char('\n');
                break;
            case 'r':
                out += QLatin1Char('\r');
                break;
            case 't':
                out += QLatin1Char('\t');
                break;
            case 'u': {
                char16_t unit;
                if (!hex4(unit))
                    return false;
                out += QChar(unit);
                break;
            }
            default:
                return false;
            }
            run = m_pos;
        }
    }
};

} // namespace

// Searches from the back, which makes the last of several equal keys win. The pointer leads into
// this Value and holds only while its values are left unchanged.
const Value* Value::member(const QString& key) const
{
    for (size_t i = keys.size(); i-- > 0;)
        if (keys[i] == key)
            return &values[i];
    return nullptr;
}

bool parse(std::string_view text, Value& out)
{
    out = Value();
    Parser p(text);
    if (p.document(out))
        return true;
    // Drops the part of the tree built before the error, so a failed parse leaves a Null value.
    out = Value();
    return false;
}

bool compact(std::string_view text, QByteArray& out)
{
    out.clear();
    Value checked;
    if (!parse(text, checked))
        return false;
    // Valid JSON: white space outside strings is insignificant, everything else is copied.
    out.reserve(static_cast<qsizetype>(text.size()));
    // White space counts only inside strings: { "a b" : 1 } becomes {"a b":1}.
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // An escape is copied as a pair, so the quote in \" does not end the string. Without this,
        // the spaces after it would be dropped.
        if (inString) {
            out += c;
            if (c == '\\' && i + 1 < text.size())
                out += text[++i];
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
            out += c;
        } else if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            out += c;
        }
    }
    return true;
}

// Adds no surrounding quotes; the caller supplies them. Non-ASCII characters pass through
// unchanged.
QString escapeString(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar ch : value) {
        const char16_t c = ch.unicode();
        switch (c) {
        case u'"':
            out += QLatin1String("\\\"");
            break;
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        case u'\b':
            out += QLatin1String("\\b");
            break;
        case u'\f':
            out += QLatin1String("\\f");
            break;
        default:
            if (c < 0x20)
                out += QStringLiteral("\\u%1").arg(unsigned(c), 4, 16, QLatin1Char('0'));
            else
                out += ch;
        }
    }
    return out;
}

} // namespace jsontext
