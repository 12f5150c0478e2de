#pragma once

// Qt aborts when the window system cannot be reached. While a guard is held, that abort becomes
// one line on standard error and exit status 1; what Qt says while it connects is held back and
// printed once the connection stands.
class DisplayGuard {
public:
    DisplayGuard();
    ~DisplayGuard();
    DisplayGuard(const DisplayGuard&) = delete;
    DisplayGuard& operator=(const DisplayGuard&) = delete;
};
