#include "model/Equality.h"

namespace {

// Text made only of characters below U+0300 (no combining marks, no singletons) is its own NFC form.
bool isPlainNfc(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x300)
            return false;
    }
    return true;
}

} // namespace

namespace ModelEquality {

bool textEqual(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    if (isPlainNfc(a) && isPlainNfc(b))
        return false;
    return canonical(a) == canonical(b);
}

QString canonical(const QString& text)
{
    return isPlainNfc(text) ? text : text.normalized(QString::NormalizationForm_C);
}

size_t textHash(const QString& text, size_t seed)
{
    return combine(seed, qHash(canonical(text)));
}

} // namespace ModelEquality
