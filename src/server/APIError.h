#pragma once

#include <QString>
#include <optional>

// The one failure of every server call. `message` is what the user is shown; `status` is set only
// for a reply outside 200 to 299, so callers can tell an answered request from a failed transfer.
struct APIError {
    QString message;
    std::optional<int> status;

    QString description() const { return message; }

    friend bool operator==(const APIError&, const APIError&) = default;
};
