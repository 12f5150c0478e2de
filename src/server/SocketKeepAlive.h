#pragma once

#include <QtGlobal>

#include <chrono>

// TCP keep-alive with short probes, so that a connection whose peer is gone (the machine slept,
// the network changed) fails a receive within about a minute instead of looking open for hours.
namespace SocketKeepAlive {

inline constexpr std::chrono::seconds idle{20};     // quiet time before the first probe
inline constexpr std::chrono::seconds interval{10}; // between unanswered probes
inline constexpr int probes = 4;                    // unanswered probes that end the connection
// Sent data (a ping) that stays unacknowledged this long ends the connection too: probes are
// not sent while data is outstanding.
inline constexpr std::chrono::milliseconds unacknowledged{60'000};

// Sets the options on a connected TCP socket; false when one was refused.
bool enable(qintptr descriptor);

} // namespace SocketKeepAlive
