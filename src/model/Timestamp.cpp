#include "model/Timestamp.h"

namespace {

template <class Char> struct Cursor {
    std::basic_string_view<Char> text;
    std::size_t at = 0;

    bool literal(char expected)
    {
        if (at >= text.size() || text[at] != Char(expected))
            return false;
        ++at;
        return true;
    }

    // Exactly `count` ASCII digits.
    std::optional<int> digits(int count)
    {
        if (at + std::size_t(count) > text.size())
            return std::nullopt;
        int value = 0;
        for (int i = 0; i < count; ++i) {
            const Char c = text[at + std::size_t(i)];
            if (c < Char('0') || c > Char('9'))
                return std::nullopt;
            value = value * 10 + int(c - Char('0'));
        }
        at += std::size_t(count);
        return value;
    }
};

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date.
qint64 daysFromCivil(int year, int month, int day)
{
    year -= month <= 2 ? 1 : 0;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

template <class Char> std::optional<qint64> parse(std::basic_string_view<Char> text)
{
    Cursor<Char> in{text};
    const auto year = in.digits(4);
    if (!year || !in.literal('-'))
        return std::nullopt;
    const auto month = in.digits(2);
    if (!month || *month < 1 || *month > 12 || !in.literal('-'))
        return std::nullopt;
    const auto day = in.digits(2);
    if (!day || *day < 1 || *day > daysInMonth(*year, *month) || !in.literal('T'))
        return std::nullopt;
    const auto hour = in.digits(2);
    if (!hour || *hour > 23 || !in.literal(':'))
        return std::nullopt;
    const auto minute = in.digits(2);
    if (!minute || *minute > 59 || !in.literal(':'))
        return std::nullopt;
    const auto second = in.digits(2);
    if (!second || *second > 59)
        return std::nullopt;

    int millis = 0;
    if (in.literal('.')) {
        int count = 0;
        while (in.at < text.size() && text[in.at] >= Char('0') && text[in.at] <= Char('9')) {
            if (count < 3)
                millis = millis * 10 + int(text[in.at] - Char('0'));
            ++count;
            ++in.at;
        }
        if (count == 0)
            return std::nullopt;
        for (int i = count; i < 3; ++i)
            millis *= 10;
    }

    int offsetMinutes = 0;
    if (!in.literal('Z')) {
        int sign = 0;
        if (in.literal('+'))
            sign = 1;
        else if (in.literal('-'))
            sign = -1;
        else
            return std::nullopt;
        const auto offsetHours = in.digits(2);
        if (!offsetHours || *offsetHours > 23 || !in.literal(':'))
            return std::nullopt;
        const auto offsetMins = in.digits(2);
        if (!offsetMins || *offsetMins > 59)
            return std::nullopt;
        offsetMinutes = sign * (*offsetHours * 60 + *offsetMins);
    }
    if (in.at != text.size())
        return std::nullopt;

    const qint64 seconds = daysFromCivil(*year, *month, *day) * 86400 + *hour * 3600 + *minute * 60 +
                           *second - qint64(offsetMinutes) * 60;
    return seconds * 1000 + millis;
}

} // namespace

std::optional<qint64> parseTimestampMs(std::string_view text)
{
    return parse(text);
}

std::optional<qint64> parseTimestampMs(std::u16string_view text)
{
    return parse(text);
}
