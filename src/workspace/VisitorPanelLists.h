#pragma once

#include "model/Conversation.h"
#include "model/Visitor.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>

// The panel's two lists that can grow long, the journey and the earlier conversations: models
// painted by delegates, in views as tall as their rows, so the panel's own scroll area scrolls them.

namespace VisitorPanelRoles {
enum : int {
    Openable = Qt::UserRole + 1, // bool: a click does something
    Url,                         // QUrl to open (journey)
    At,                          // QDateTime of the visit (journey)
    ConversationId,              // QString (history)
    Date,                        // QString, "" when the row has no date (history)
    Status,                      // QString (history)
    Preview,                     // QString, "" when none (history)
};
}

using Clock = std::function<QDateTime()>;

class JourneyModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // Moves rows in and out at the ends when the new list is the old one shifted by a few new
    // visits (the usual change); otherwise replaces the rows.
    void setPages(QList<VisitorPage> pages);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<VisitorPage> m_pages;
};

class HistoryModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setConversations(QList<Conversation> conversations);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<Conversation> m_conversations;
};

class JourneyDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    JourneyDelegate(Clock clock, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    Clock m_clock;
};

class HistoryDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// A list that never scrolls: its height is the sum of its rows. Rows whose Openable role is true
// take clicks, Return and Space, and show the pointing hand.
class FittedListView : public QListView {
    Q_OBJECT
public:
    explicit FittedListView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void rowTriggered(const QModelIndex& index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void refit();
    void trigger(const QModelIndex& index);

    int m_height = 0;
    int m_fittedWidth = -1;
};
