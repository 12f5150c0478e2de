#pragma once

#include "ui/DisplayText.h"

#include <QDateTime>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>

struct ConversationRow;

// Paints the inbox rows: up to three lines of one conversation, no widget per row. Fonts and
// metrics are made once per base font, and each row's elided texts are kept until its text or
// width changes, so scrolling thousands of rows lays out only what changed.
class ConversationRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ConversationRowDelegate(QObject* parent = nullptr);
    ~ConversationRowDelegate() override;

    // The clock relative times and the snooze line are held against (the current time by default).
    void setClock(std::function<QDateTime()> now);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Draws one row's content into `rect` (the row's full rectangle; the background is the caller's).
    // On a selected row the dot takes the highlighted text colour, as the accent is the highlight.
    void paintRow(QPainter* painter, const QRect& rect, const ConversationRow& row, const QPalette& palette,
                  const QFont& base, bool selected = false) const;
    // The row's height: two lines, or three with the snooze line.
    int rowHeight(const QFont& base, bool snoozeLine) const;

private:
    struct Fonts;
    struct Elision {
        int width = -1;
        QString text, shown;
    };
    struct Elided {
        Elision name, preview;
    };
    const Fonts& fontsFor(const QFont& base) const;
    static const QString& elide(Elision& slot, const QString& text, const QFontMetrics& metrics, int width,
                                DisplayText::Controls controls = DisplayText::Controls::Kept);

    std::function<QDateTime()> m_now;
    mutable std::unique_ptr<Fonts> m_fonts;
    mutable QHash<QString, Elided> m_elided;
    mutable QPixmap m_snoozeSymbol;
    mutable QColor m_snoozeSymbolColour;
};
