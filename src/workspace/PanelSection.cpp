/*
 * Stacks an upper-cased title label over a content widget given by the caller.
 */
#include "workspace/PanelSection.h"

#include "ui/Theme.h"
#include "workspace/VisitorPanelWidgets.h"

#include <QLabel>
#include <QVBoxLayout>

PanelSection::PanelSection(const QString& title, QWidget* content, QWidget* parent)
    : QWidget(parent), m_content(content)
{
    auto* header = new QLabel(title.toUpper(), this);
    // Plain text keeps a title with markup characters from being read as rich text.
    header->setTextFormat(Qt::PlainText);
    QFont font = Theme::font(this->font(), 10, QFont::Medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    header->setFont(font);
    VisitorPanelStyle::setTone(header, VisitorPanelStyle::Tone::Secondary);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(header);
    // The layout makes the section the parent of the content, which is then deleted with it.
    layout->addWidget(content);
}
