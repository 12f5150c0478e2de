/*
 * Shows a centred placeholder of symbol, title and description. The constructor fixes the layout
 * and styling, then passes its arguments to setContent(), which can be called again later to
 * change all three; the getters read back from the labels, so no second copy of the texts is kept.
 */
#include "app/ContentUnavailableView.h"

#include "app/Symbols.h"
#include "app/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

ContentUnavailableView::ContentUnavailableView(const QString& symbolName, const QString& title,
                                               const QString& description, QWidget* parent)
    : QWidget(parent), m_symbol(new QLabel(this)), m_title(new QLabel(this)), m_description(new QLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    // Equal stretches here and after the labels keep the group vertically centred.
    layout->addStretch(1);
    for (QLabel* label : {m_symbol, m_title, m_description}) {
        label->setAlignment(Qt::AlignHCenter);
        // By default a label guesses the format, and text that looks like markup would be rendered
        // as such.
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
    const QIcon icon = symbol(symbolName);
    m_symbol->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(40, 40));
    // A hidden label takes no room in the layout, so without a symbol the title and description
    // are centred on their own.
    m_symbol->setVisible(!icon.isNull());
    m_title->setText(title);
    m_description->setText(description);
    m_description->setVisible(!description.isEmpty());
}

QString ContentUnavailableView::title() const
{
    return m_title->text();
}

QString ContentUnavailableView::description() const
{
    return m_description->text();
}
