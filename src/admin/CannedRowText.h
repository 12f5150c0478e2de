#pragma once

#include "model/CannedResponse.h"

#include <QString>

class Session;

// What a canned-response row shows, from the record and the signed-in agent's products.
namespace CannedRowText {

// "/" and the shortcut exactly as stored.
QString shortcut(const CannedResponse& canned);
// The name of the response's product when the session knows it, otherwise "All products".
QString productLabel(const CannedResponse& canned, const Session& session);

} // namespace CannedRowText
