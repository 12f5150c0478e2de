/*
 * Scans raw JSON text once, skipping string contents, and appends ".0" to each whole number too
 * large for 64 bits. Text is copied only when such a number turns up, one stretch at a time, so a
 * document without one costs a scan and no allocation. The scan relies on well-formed JSON and
 * reports no errors of its own.
 */
#include "model/LongIntegers.h"

#include <string_view>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether the integer digits (no sign, no leading zeros in valid JSON) lie outside what the reader takes:
// -2^63 up to 2^64 - 1.
bool beyond64Bits(const char* digits, qsizetype count, bool negative)
{
    // Compared as text, since the number may fit no integer type. Without leading zeros a longer
    // run of digits is the larger number, and equal lengths order digit by digit:
    // "18446744073709551616" matches the limit's 20 digits and exceeds it in the last.
    const std::string_view limit =
        negative ? std::string_view("9223372036854775808") : std::string_view("18446744073709551615");
    if (count != qsizetype(limit.size()))
        return count > qsizetype(limit.size());
    return std::string_view(digits, std::size_t(count)) > limit;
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
            // Steps over the escaped character, so that an escaped quote does not end the string.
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
        if (!real && beyond64Bits(text + digitsStart, digitsEnd - digitsStart, c == '-')) {
            widened.append(text + copied, digitsEnd - copied);
            widened.append(".0");
            copied = digitsEnd;
        }
        // The loop's own increment then lands on the first character after the number.
        i = at - 1;
    }
    // Each rewrite sets copied to the end of a number, which is at least 1, so zero means nothing
    // was rewritten.
    if (copied == 0)
        return std::nullopt;
    widened.append(text + copied, size - copied);
    return widened;
}
