#pragma once

#include "workspace/MessageListScroller.h"
#include "workspace/MessageRowHeights.h"
#include "workspace/MessageTextSelection.h"

#include <QAbstractItemView>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <optional>

class MessageDelegate;
class MessageListModel;
class Session;

// The message area: painted rows under a vertical scroll bar, kept scrolled to the newest
// content. Text of a message can be selected with the mouse and copied; attachments open on click.
//
// Rows keep their heights in a table: an arriving row measures itself alone, a new width measures
// every row from the delegate's cached text sizes. Bodies not yet laid out at the width start with
// an estimate; the rows in view are measured before they are painted, the rest in small slices
// while the loop is idle, and the rows in view never move when a row above them changes height.
class MessageListView : public QAbstractItemView {
    Q_OBJECT
public:
    MessageListView(Session* session, MessageListModel* model, QWidget* parent = nullptr);

    MessageDelegate* delegate() const { return m_delegate; }
    // Aligns the bottom of the lowest scroll target (draft, typing block, last message) with the
    // bottom of the visible area; animated with an ease-out of 0.15 s, or at once.
    void scrollToBottom(bool animated);
    bool isScrollAnimating() const;
    // Every row measured exactly (no estimate left).
    bool isFullyMeasured() const { return m_rows.estimated() == 0; }
    // Measures every row still estimated at once, as the idle slices would.
    void measureAll();
    // The progress marks of thumbnails in view are turning (a timer repaints them).
    bool isTurningProgress() const { return m_spinner.isActive(); }

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    QString selectedText() const;
    void copy() const;

protected:
    QModelIndex moveCursor(CursorAction, Qt::KeyboardModifiers) override { return {}; }
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect&, QItemSelectionModel::SelectionFlags) override {}
    QRegion visualRegionForSelection(const QItemSelection&) const override { return {}; }
    void paintEvent(QPaintEvent* event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void rowsInserted(const QModelIndex& parent, int first, int last) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int first, int last) override;
    void reset() override;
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
    int rowAtContentY(int y) const;
    void retop(int from);
    void remeasureAll();
    // Exact heights for rows first..last; the rows in view stay where they are.
    void settle(int first, int last);
    void measureSlice();
    void rowsRemoved(int first, int last);
    void thumbnailFinished(const QUrl& url);
    void keepingView(const std::function<void()>& change);
    void retarget();
    std::optional<QUrl> attachmentURLAt(const QPoint& pos) const;

    MessageListModel* m_model;
    MessageDelegate* m_delegate;
    MessageListScroller m_scroller;
    bool m_appeared = false;
    std::optional<QUrl> m_pressedURL;
    bool m_pressedAttachment = false;
    int m_width = -1;
    MessageTextSelection m_selection;
    MessageRowHeights m_rows;
    QTimer m_slices;
    QTimer m_spinner;
    int m_spinnerAngle = 0;
};
