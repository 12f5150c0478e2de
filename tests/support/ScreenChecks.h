#pragma once

// Checks every screen's tests run over a shown window: no text cut without an ellipsis, and no
// focusable element that assistive technology cannot name. VERIFY_SCREEN runs both in the light
// and the dark palette, at the window's default size and at its smallest.

#include "support/Look.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>

namespace ScreenChecks {

inline QString describe(const QWidget* widget, const QString& text)
{
    const QString name = widget->objectName().isEmpty() ? QString() : u'#' + widget->objectName();
    return QStringLiteral("%1%2 \"%3\" %4x%5")
        .arg(QString::fromLatin1(widget->metaObject()->className()), name, text.left(60))
        .arg(widget->width())
        .arg(widget->height());
}

// Whether a placeholder drawn word-wrapped into `area` stays inside it.
inline bool placeholderFits(const QWidget* editor, const QRect& area, const QString& placeholder)
{
    if (area.width() <= 0 || area.height() <= 0)
        return false;
    const QRect needed = editor->fontMetrics().boundingRect(area, Qt::TextWordWrap, placeholder);
    return needed.width() <= area.width() && needed.height() <= area.height();
}

// An empty editor's placeholder, drawn inside its viewport less the document's margin.
template <class Editor> std::pair<QString, bool> editorPlaceholder(const Editor* edit)
{
    if (!edit->toPlainText().isEmpty() || edit->placeholderText().isEmpty())
        return {};
    const QRect area = edit->viewport()->rect().marginsRemoved(
        QMargins(1, 1, 1, 1) * int(edit->document()->documentMargin()));
    return {edit->placeholderText(), placeholderFits(edit, area, edit->placeholderText())};
}

// The text a widget shows that must fit it, and whether it does; empty text for widgets with none.
inline std::pair<QString, bool> shownText(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        if (label->text().isEmpty())
            return {};
        const QSize size = label->size();
        const bool fits = label->wordWrap()
                              ? label->heightForWidth(size.width()) <= size.height()
                              : label->sizeHint().width() <= size.width() &&
                                    label->sizeHint().height() <= size.height();
        return {label->text(), fits};
    }
    if (qobject_cast<const QCheckBox*>(widget) || qobject_cast<const QRadioButton*>(widget)) {
        const auto* button = static_cast<const QAbstractButton*>(widget);
        return {button->text(), button->text().isEmpty() || button->sizeHint().width() <= button->width()};
    }
    if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
        if (button->text().isEmpty())
            return {};
        QString text = button->text();
        text.remove(u'&');
        const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        int needed = button->fontMetrics().horizontalAdvance(text);
        if (!button->icon().isNull())
            needed += button->iconSize().width() + 4;
        return {button->text(), needed <= button->width() - margin};
    }
    if (const auto* tool = qobject_cast<const QToolButton*>(widget)) {
        if (tool->text().isEmpty() || tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return {};
        return {tool->text(), tool->sizeHint().width() <= tool->width()};
    }
    // A button that draws its own text: the text itself against the button's rectangle.
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        const QSize needed = button->fontMetrics().size(Qt::TextSingleLine, button->text());
        return {button->text(), button->text().isEmpty() || (needed.width() <= button->width() &&
                                                             needed.height() <= button->height())};
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
        const int needed = group->fontMetrics().horizontalAdvance(group->title());
        return {group->title(), group->title().isEmpty() || needed <= group->width()};
    }
    if (const auto* edit = qobject_cast<const QTextEdit*>(widget))
        return editorPlaceholder(edit);
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(widget))
        return editorPlaceholder(edit);
    return {};
}

// Every shown text under `root` that does not fit its widget. A text the widget has elided itself
// fits by construction; one that is cut at the edge does not.
inline QStringList clippedTexts(QWidget* root)
{
    QStringList clipped;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : std::as_const(widgets)) {
        // Hidden, scrolled out of sight or in a collapsed column: nothing is shown to cut.
        if (!widget->isVisibleTo(root) || widget->visibleRegion().isEmpty())
            continue;
        const auto [text, fits] = shownText(widget);
        if (!text.isEmpty() && !fits)
            clipped.append(describe(widget, text));
    }
    return clipped;
}

inline void collectNameless(QAccessibleInterface* node, QStringList& nameless, int depth = 0)
{
    if (!node || !node->isValid() || depth > 64)
        return;
    const QAccessible::State state = node->state();
    if (state.invisible)
        return;
    if (state.focusable && !state.disabled && node->text(QAccessible::Name).trimmed().isEmpty()) {
        const QObject* object = node->object();
        QString where = object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("item");
        if (object && !object->objectName().isEmpty())
            where += u'#' + object->objectName();
        if (node->parent() && node->parent()->object())
            where += QStringLiteral(" in ") +
                     QString::fromLatin1(node->parent()->object()->metaObject()->className());
        nameless.append(QStringLiteral("role %1: %2").arg(int(node->role())).arg(where));
    }
    for (int i = 0; i < node->childCount(); ++i)
        collectNameless(node->child(i), nameless, depth + 1);
}

// Every focusable, shown element of the accessible tree under `root` without a name.
inline QStringList namelessFocusables(QWidget* root)
{
    QStringList nameless;
    collectNameless(QAccessible::queryAccessibleInterface(root), nameless);
    return nameless;
}

// Both checks in the light and the dark palette, each finding prefixed with its palette.
inline QStringList screenProblems(QWidget* window)
{
    QStringList problems;
    const QPalette before = QApplication::palette();
    for (const bool dark : {false, true}) {
        QApplication::setPalette(
            Theme::tinted(dark ? darkPalette() : QApplication::style()->standardPalette()));
        QCoreApplication::processEvents();
        const QString prefix = dark ? QStringLiteral("dark: ") : QStringLiteral("light: ");
        for (const QString& text : clippedTexts(window))
            problems.append(prefix + QStringLiteral("cut text ") + text);
        for (const QString& element : namelessFocusables(window))
            problems.append(prefix + QStringLiteral("no name ") + element);
    }
    QApplication::setPalette(before);
    QCoreApplication::processEvents();
    return problems;
}

// The smallest size the window can be given.
inline QSize smallest(const QWidget* window)
{
    return window->minimumSize().expandedTo(window->minimumSizeHint());
}

// The checks at `size`, the window resized and laid out first; the size goes into each finding.
inline QStringList screenProblemsAt(QWidget* window, QSize size)
{
    window->resize(size);
    QCoreApplication::processEvents();
    QStringList problems = screenProblems(window);
    const QString at = QStringLiteral("%1x%2 ").arg(window->width()).arg(window->height());
    for (QString& problem : problems)
        problem.prepend(at);
    return problems;
}

// At `defaultSize` and at the smallest size; the window is left at `defaultSize`.
inline QStringList screenProblemsAtBothSizes(QWidget* window, QSize defaultSize)
{
    QStringList problems = screenProblemsAt(window, defaultSize);
    problems += screenProblemsAt(window, smallest(window));
    window->resize(defaultSize);
    QCoreApplication::processEvents();
    return problems;
}

} // namespace ScreenChecks

// Both checks, light and dark, at the window's default size and at its smallest.
#define VERIFY_SCREEN(window, defaultSize)                                                        \
    do {                                                                                          \
        const QStringList problems_ = ScreenChecks::screenProblemsAtBothSizes(window, defaultSize); \
        QVERIFY2(problems_.isEmpty(), qPrintable(problems_.join(u'\n')));                         \
    } while (false)

