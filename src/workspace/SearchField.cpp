/*
 * Joins a line edit, a glass symbol and a small stack of accessories into one search box. Typing,
 * text set by code and the searching flag all end in updateAccessory, so that one method decides
 * what the stack shows. The clear button only emits clearClicked: emptying the text is left to
 * whoever listens. The symbols are pixmaps in a palette colour, made anew when the palette
 * changes.
 */
#include "workspace/SearchField.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "workspace/SearchProgressIndicator.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStackedWidget>
#include <QToolButton>

namespace {

constexpr int accessorySize = 16;
constexpr int symbolSize = 14; // a symbol in the system font 12

// The outline sits inside the outer padding 10/8.
const QMargins outerPadding(10, 8, 10, 8);
const QMargins innerPadding(8, 6, 8, 6);

} // namespace

SearchField::SearchField(QWidget* parent)
    : QWidget(parent), m_glass(new QLabel(this)), m_edit(new QLineEdit(this)),
      m_accessory(new QStackedWidget(this)), m_clear(new QToolButton(m_accessory)),
      m_progress(new SearchProgressIndicator(12, m_accessory)), m_nothing(new QWidget(m_accessory))
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    m_glass->setFixedSize(symbolSize, symbolSize);
    m_glass->setAccessibleDescription(QStringLiteral("Search"));

    m_edit->setPlaceholderText(QStringLiteral("Search conversations"));
    m_edit->setAccessibleName(m_edit->placeholderText());
    m_edit->setFrame(false);
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    // No fill of its own; only the base is set, so its text and placeholder follow the palette.
    QPalette transparent = m_edit->palette();
    transparent.setColor(QPalette::Base, Qt::transparent);
    m_edit->setPalette(transparent);
    m_edit->setFont(Theme::font(m_edit->font(), 13));

    m_clear->setIconSize(QSize(symbolSize - 2, symbolSize - 2));
    m_clear->setAutoRaise(true);
    m_clear->setToolTip(QStringLiteral("Clear search"));
    m_clear->setAccessibleName(QStringLiteral("Clear search"));
    // A click on the button leaves the keyboard focus where it is, so typing can go on.
    m_clear->setFocusPolicy(Qt::NoFocus);
    m_clear->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));

    m_accessory->setFixedSize(accessorySize, accessorySize);
    // The stack gives its current page its whole area; the holder keeps a smaller page, such as
    // the 12-point indicator, in the middle of the 16-point box.
    for (QWidget* page : {m_nothing, static_cast<QWidget*>(m_clear), static_cast<QWidget*>(m_progress)}) {
        auto* holder = new QWidget(m_accessory);
        auto* centred = new QHBoxLayout(holder);
        centred->setContentsMargins(0, 0, 0, 0);
        centred->addWidget(page, 0, Qt::AlignCenter);
        m_accessory->addWidget(holder);
    }

    auto* row = new QHBoxLayout(this);
    // The sums are 18 at the sides and 14 above and below: the outer part lies outside the
    // outline, the inner part between outline and content.
    row->setContentsMargins(outerPadding + innerPadding);
    row->setSpacing(6);
    row->addWidget(m_glass, 0, Qt::AlignVCenter);
    row->addWidget(m_edit, 1, Qt::AlignVCenter);
    row->addWidget(m_accessory, 0, Qt::AlignVCenter);

    // QLineEdit::textEdited fires for user edits only, unlike textChanged, so setText is not
    // reported as typing.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        updateAccessory();
        emit textEdited(text);
    });
    connect(m_clear, &QToolButton::clicked, this, &SearchField::clearClicked);
    Theme::repaintOnFocus(this, m_edit);
    updateAccessory();
    updateSymbols();
}

QString SearchField::text() const
{
    return m_edit->text();
}

void SearchField::setText(const QString& text)
{
    // Equal text is left alone, because QLineEdit::setText moves the cursor to the end; an edit
    // echoed back by the owner then does not disturb typing.
    if (m_edit->text() != text)
        m_edit->setText(text);
    updateAccessory();
}

void SearchField::setSearching(bool searching)
{
    m_searching = searching;
    updateAccessory();
}

void SearchField::updateAccessory()
{
    QWidget* shown = m_searching                ? static_cast<QWidget*>(m_progress)
                     : m_edit->text().isEmpty() ? m_nothing
                                                : static_cast<QWidget*>(m_clear);
    // The stack was given the holders, not the pages themselves, so the page's parent is what it
    // must be asked to show.
    m_accessory->setCurrentWidget(shown->parentWidget());
}

// Both symbols in the secondary style of the field's palette.
void SearchField::updateSymbols()
{
    QColor secondary = palette().color(QPalette::WindowText);
    secondary.setAlphaF(0.55f);
    m_glass->setPixmap(symbolPixmap(u"magnifyingglass", symbolSize, secondary, devicePixelRatioF()));
    m_clear->setIcon(
        QIcon(symbolPixmap(u"xmark.circle.fill", symbolSize - 2, secondary, devicePixelRatioF())));
}

void SearchField::changeEvent(QEvent* event)
{
    // The pixmaps have the old colour baked in, so a repaint alone would not recolour them.
    if (event->type() == QEvent::PaletteChange)
        updateSymbols();
    QWidget::changeEvent(event);
}

void SearchField::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    Theme::paintFieldOutline(painter, rect().marginsRemoved(outerPadding), 8, palette(),
                             Theme::fieldOutline(palette()), m_edit->hasFocus());
}
