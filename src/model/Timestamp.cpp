/*
 * Turns internet date-times into milliseconds since 1970 and back without allocating. Parsing
 * walks the text once with a cursor, checks the range of a field as soon as it is read, and then
 * combines day count, time of day and zone offset into one number. Both public overloads run the
 * same template, so 8-bit and UTF-16 input follow identical rules. Formatting goes the other way:
 * it splits the number into a day and a time within that day, then writes fixed-width fields.
 */
#include "model/Timestamp.h"

namespace {

// A read position that moves only on a match: a failed step leaves `at` where it was, so the
// caller can try '.', 'Z', '+' and '-' in turn.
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
    [[gnu::always_inline]] std::optional<int> digits(int count)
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

// month must be 1 to 12, since it indexes the table; parse checks it before calling.
int daysInMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date.
qint64 daysFromCivil(int year, int month, int day)
{
    // Counting years from March puts the leap day last, so it shifts no other month. 1970-01-01
    // becomes year 1969, month index 10: era 4, day of year 306, day of era 135080, and 4 * 146097
    // + 135080 - 719468 = 0.
    year -= month <= 2 ? 1 : 0;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

struct CivilDate {
    qint64 year;
    int month;
    int day;
};

// The proleptic Gregorian date of a count of days since 1970-01-01.
CivilDate civilFromDays(qint64 days)
{
    days += 719468;
    // Rounds toward minus infinity; plain division would put the days just before era 0 into era
    // 0.
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // The March-based month index: 0 is March, 9 is December, and 10 and 11 are January and
    // February of the next calendar year, which is why the year gains one below.
    const qint64 monthIndex = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    const int month = int(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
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
        // Short fractions are scaled up: .5 gives 5, then 500. Longer ones are cut, not rounded:
        // .1239 gives 123.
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

    // Local time minus its offset is UTC: 12:00+02:00 is 10:00Z.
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

std::optional<std::array<char, 20>> formatTimestampSecs(qint64 msecs)
{
    constexpr qint64 msPerDay = 86400000;
    qint64 days = msecs / msPerDay;
    qint64 inDay = msecs % msPerDay;
    // Division truncates toward zero, so a negative time borrows a day: -1 gives day -1 and
    // 86399999 ms, written 1969-12-31T23:59:59Z.
    if (inDay < 0) {
        inDay += msPerDay;
        --days;
    }
    const CivilDate date = civilFromDays(days);
    if (date.year < 0 || date.year > 9999)
        return std::nullopt;
    const qint64 secs = inDay / 1000;
    // The text fills all 20 characters, leaving no terminating zero, so readers must go by the
    // array's size.
    std::array<char, 20> text{};
    const auto put = [&text](std::size_t at, qint64 value, int width) {
        for (int i = width - 1; i >= 0; --i) {
            text[at + std::size_t(i)] = char('0' + value % 10);
            value /= 10;
        }
    };
    put(0, date.year, 4);
    text[4] = '-';
    put(5, date.month, 2);
    text[7] = '-';
    put(8, date.day, 2);
    text[10] = 'T';
    put(11, secs / 3600, 2);
    text[13] = ':';
    put(14, secs / 60 % 60, 2);
    text[16] = ':';
    put(17, secs % 60, 2);
    text[19] = 'Z';
    return text;
}
