/*
 * Drives a scroll bar either by setting its value directly or through one reused animation whose
 * ticks write the value, so a new scroll replaces the one under way.
 */
#include "workspace/MessageListScroller.h"

#include <QEasingCurve>
#include <QScrollBar>
#include <QVariantAnimation>

MessageListScroller::MessageListScroller(QScrollBar* bar, QObject* owner)
    : m_bar(bar), m_animation(new QVariantAnimation(owner))
{
    m_animation->setDuration(150);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(m_animation, &QVariantAnimation::valueChanged, bar,
                     [bar](const QVariant& value) { bar->setValue(value.toInt()); });
}

void MessageListScroller::scrollTo(int value, bool animated)
{
    // Stopping comes first for an immediate move too, or the next tick would overwrite the value
    // set here.
    m_animation->stop();
    if (!animated || value == m_bar->value()) {
        m_bar->setValue(value);
        return;
    }
    m_animation->setStartValue(m_bar->value());
    m_animation->setEndValue(value);
    m_animation->start();
}

void MessageListScroller::retarget(int value)
{
    m_animation->setEndValue(value);
}

bool MessageListScroller::isAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}
