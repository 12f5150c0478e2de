/*
 * Shows a symbol, title and description in a centred column. The constructor builds the labels
 * once and fills them through setContent, which can be called again for new content. The symbol's
 * name is kept so that changeEvent can have the pixmap drawn afresh.
 */
#include "ui/ContentUnavailableView.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

ContentUnavailableView::ContentUnavailableView(const QString& symbolName, const QString& title,
                                               const QString& description, QWidget* parent)
    : QWidget(parent), m_symbol(new QLabel(this)), m_title(new QLabel(this)), m_description(new QLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    // This stretch and its equal below the labels share the spare height, which centres the group.
    layout->addStretch(1);
    for (QLabel* label : {m_symbol, m_title, m_description}) {
        label->setAlignment(Qt::AlignHCenter);
        // Markup in a text is shown as typed, not interpreted.
        label->setTextFormat(Qt::PlainText);
        layout->addWidget(label);
    }
    layout->addStretch(1);
    m_title->setFont(Theme::font(m_title->font(), 19.5, QFont::Bold));
    m_description->setWordWrap(true);
    m_description->setForegroundRole(QPalette::PlaceholderText);
    setContent(symbolName, title, description);
}

void ContentUnavailableView::setContent(const QString& symbolName, const QString& title,
                                        const QString& description)
{
    // The name is stored first because showSymbol reads it.
    m_symbolName = symbolName;
    showSymbol();
    m_title->setText(title);
    m_description->setText(description);
    // A hidden label takes no room in the layout, so an empty description leaves no gap.
    m_description->setVisible(!description.isEmpty());
}

// The symbol is drawn in the text colour, so it is drawn again when the palette changes.
void ContentUnavailableView::showSymbol()
{
    const QIcon icon = symbol(m_symbolName);
    // An icon that is null clears the old pixmap and hides the label.
    m_symbol->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(40, 40));
    m_symbol->setVisible(!icon.isNull());
}

void ContentUnavailableView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        showSymbol();
    QWidget::changeEvent(event);
}

QString ContentUnavailableView::title() const
{
    return m_title->text();
}

QString ContentUnavailableView::description() const
{
    return m_description->text();
}
