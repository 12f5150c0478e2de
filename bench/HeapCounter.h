#pragma once

#include <cstddef>

// Counts the heap the process takes while counting is on: every malloc family call is routed through
// bench/HeapCounter.cpp, which keeps the bytes added since start() and their peak.
namespace HeapCounter {

void start();
void stop();
// Bytes taken minus bytes given back since start(); may go below zero when older blocks are freed.
long long current();
long long peak();

} // namespace HeapCounter
