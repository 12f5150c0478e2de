#pragma once

class QObject;
class QScrollBar;
class QVariantAnimation;

// Moves the message area's scroll bar to a value: at once, or with an ease-out of 0.15 s. A move
// under way can be given a new end, so it ends where the newest content has gone meanwhile.
class MessageListScroller {
public:
    // The animation belongs to `owner`.
    MessageListScroller(QScrollBar* bar, QObject* owner);

    void scrollTo(int value, bool animated);
    void retarget(int value);
    bool isAnimating() const;

private:
    QScrollBar* m_bar;
    QVariantAnimation* m_animation;
};
