#pragma once

#include <QListView>
#include <QPointer>
#include <QUrl>

#include <optional>

class QVariantAnimation;
class MessageDelegate;
class MessageListModel;
class Session;

// The message area: painted rows under a vertical scroll bar, kept scrolled to the newest
// content. Text of a message can be selected with the mouse and copied; attachments open on click.
class MessageListView : public QListView {
    Q_OBJECT
public:
    MessageListView(Session* session, MessageListModel* model, QWidget* parent = nullptr);

    MessageDelegate* delegate() const { return m_delegate; }
    // Aligns the bottom of the lowest scroll target (draft, typing block, last message) with the
    // bottom of the visible area; animated with an ease-out of 0.15 s, or at once.
    void scrollToBottom(bool animated);
    bool isScrollAnimating() const;
    QString selectedText() const;
    void copy() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

private:
    int targetValue() const;
    std::optional<QUrl> attachmentURLAt(const QPoint& pos) const;

    MessageListModel* m_model;
    MessageDelegate* m_delegate;
    QVariantAnimation* m_animation;
    bool m_appeared = false;
    bool m_selecting = false;
    std::optional<QUrl> m_pressedURL;
    bool m_pressedAttachment = false;
};
