#include "model/LongIntegers.h"

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

std::optional<QByteArray> widenLongIntegers(QByteArrayView json)
{
    const char* text = json.data();
    const qsizetype size = json.size();
    QByteArray widened;
    qsizetype copied = 0; // text before this index is already in widened
    bool inString = false;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            continue;
        }
        if (c != '-' && !isDigit(c))
            continue;
        // One number: sign, integer digits, then perhaps a fraction and an exponent.
        qsizetype at = c == '-' ? i + 1 : i;
        const qsizetype digitsStart = at;
        while (at < size && isDigit(text[at]))
            ++at;
        const qsizetype digitsEnd = at;
        bool real = false;
        if (at < size && text[at] == '.') {
            real = true;
            for (++at; at < size && isDigit(text[at]);)
                ++at;
        }
        if (at < size && (text[at] == 'e' || text[at] == 'E')) {
            real = true;
            ++at;
            if (at < size && (text[at] == '+' || text[at] == '-'))
                ++at;
            while (at < size && isDigit(text[at]))
                ++at;
        }
        if (!real && digitsEnd - digitsStart >= 20) {
            widened.append(text + copied, digitsEnd - copied);
            widened.append(".0");
            copied = digitsEnd;
        }
        i = at - 1;
    }
    if (copied == 0)
        return std::nullopt;
    widened.append(text + copied, size - copied);
    return widened;
}
