#pragma once

#include <QString>

#include <cstddef>

// The text a custom-data number is shown as: a plain integer below 10^15 when whole ("42", "-7", "0"),
// otherwise the shortest text that reads back as the same double, in plain notation from 0.0001 up to
// 10^15 ("0.75", "0.001") and in exponent notation outside it ("1e-05", "1.2345678901234567e+19").
QString numberText(double number);

// The same text written to out, which must hold numberTextCapacity characters; returns its length.
inline constexpr std::size_t numberTextCapacity = 48;
std::size_t writeNumberText(double number, char* out);
