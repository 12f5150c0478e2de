#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// A text seen as user-perceived characters (extended grapheme clusters). Classes go by a
// character's first scalar; comparisons treat canonically equivalent characters as equal.
class ComposerCharacters {
public:
    explicit ComposerCharacters(QString text);

    // Reading a few characters of a long text without segmenting the whole of it:
    // the characters from `from` (where one starts), at most `count` of them (fewer at the end);
    static ComposerCharacters following(QStringView text, qsizetype from, qsizetype count);
    // whether a character starts at `position`;
    static bool startsCharacter(QStringView text, qsizetype position);
    // where the character that ends at `position` (where one starts) begins.
    static qsizetype startBefore(QStringView text, qsizetype position);

    qsizetype size() const { return m_starts.size() - 1; }
    QStringView at(qsizetype index) const;
    // Offset of character `index` in the text; size() gives the text's length.
    qsizetype offset(qsizetype index) const { return m_starts.at(index); }
    const QString& text() const { return m_text; }

    // Index of the last character that is exactly `character`, or -1.
    qsizetype lastIndexOf(QStringView character) const;
    // Whether `needle`'s characters stand at `index`, character for character.
    bool matchesAt(qsizetype index, const ComposerCharacters& needle) const;

    static bool isLineBreak(QStringView character);
    static bool isWhitespace(QStringView character);
    static bool isLetter(QStringView character);
    static bool isNumber(QStringView character);
    static bool same(QStringView a, QStringView b);

private:
    ComposerCharacters(QString text, QList<qsizetype> starts);

    QString m_text;
    QList<qsizetype> m_starts; // each character's offset, then the text's length
};
