/*
 * Turns a double into display text in a caller's buffer, without allocating. Whole numbers are
 * printed as integers; the others are first printed in scientific form, which is then kept or
 * rearranged into plain notation.
 */
#include "model/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace {
// Below this every whole double is exact and fits a long long, so the cast loses nothing.
constexpr double integerLimit = 1e15;
}

std::size_t writeNumberText(double number, char* out)
{
    char* const end = out + numberTextCapacity;
    const double magnitude = std::fabs(number);
    if (std::round(number) == number && magnitude < integerLimit) {
        // Through the integer so that -0 gives "0".
        return std::size_t(std::to_chars(out, end, static_cast<long long>(number)).ptr - out);
    }

    char scientific[numberTextCapacity];
    // Without a precision argument to_chars gives the fewest digits that read back as the same
    // double.
    const char* written =
        std::to_chars(scientific, scientific + sizeof scientific, number, std::chars_format::scientific).ptr;
    const std::string_view text(scientific, std::size_t(written - scientific));
    if (magnitude < 0.0001 || magnitude >= integerLimit) {
        std::memcpy(out, text.data(), text.size());
        return text.size();
    }

    // Shortest digits d1[.d2...]e±x, laid out in plain notation; the number is not whole here, so some
    // digits always fall after the point.
    const std::size_t e = text.find('e');
    int exponent = 0;
    // from_chars does not accept a leading plus, so "e+01" is read from after the sign and "e-05"
    // from the minus.
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
    char digits[numberTextCapacity];
    std::size_t digitCount = 0;
    for (const char c : text.substr(0, e)) {
        if (c >= '0' && c <= '9')
            digits[digitCount++] = c;
    }

    char* p = out;
    if (number < 0)
        *p++ = '-';
    // 0.00075 is "7.5e-04": the digits 75 follow "0." and three zeros.
    if (exponent < 0) {
        *p++ = '0';
        *p++ = '.';
        for (int i = 0; i < -exponent - 1; ++i)
            *p++ = '0';
        std::memcpy(p, digits, digitCount);
        p += digitCount;
    } else {
        // 12.5 is "1.25e+01": exponent 1 puts two of the digits 125 before the point.
        const std::size_t integerDigits = std::size_t(exponent) + 1;
        std::memcpy(p, digits, integerDigits);
        p += integerDigits;
        *p++ = '.';
        std::memcpy(p, digits + integerDigits, digitCount - integerDigits);
        p += digitCount - integerDigits;
    }
    return std::size_t(p - out);
}

QString numberText(double number)
{
    char text[numberTextCapacity];
    // The buffer has no terminating null, so the returned length marks the end of the text.
    return QString::fromLatin1(text, qsizetype(writeNumberText(number, text)));
}
