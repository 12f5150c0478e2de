#pragma once

#include "model/Conversation.h"
#include "model/OrderedStringMap.h"
#include "model/Visitor.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QFontMetrics>
#include <QHash>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>

// The panel's lists that can grow long, the custom data, the journey and the earlier conversations:
// models painted by delegates, in views as tall as their rows, so the panel's own scroll area
// scrolls them.

namespace VisitorPanelRoles {
enum : int {
    Openable = Qt::UserRole + 1, // bool: a click does something
    Url,                         // QUrl to open (journey, custom data)
    At,                          // QDateTime of the visit (journey)
    ConversationId,              // QString (history)
    Date,                        // QString, "" when the row has no date (history)
    Status,                      // QString (history)
    Preview,                     // QString, "" when none (history)
    Key,                         // QString (custom data)
    Value,                       // QString, as sent (custom data)
};
}

using Clock = std::function<QDateTime()>;

class CustomDataModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setPairs(QList<OrderedStringMap::Pair> pairs);
    const QList<OrderedStringMap::Pair>& pairs() const { return m_pairs; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<OrderedStringMap::Pair> m_pairs;
};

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

// A custom-data entry: the key, and under it the value, a link when it is a web address.
class CustomDataDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // Every row is measured at each layout: the fonts are made, and each value broken into lines,
    // once per font and width of the view.
    void prepare(const QFont& base, int width) const;
    const QStringList& valueLines(const QString& value) const;

    mutable QFont m_base;
    mutable int m_width = -1;
    mutable QFont m_keyFont;
    mutable QFont m_valueFont;
    mutable QFontMetrics m_valueMetrics{QFont()};
    mutable QHash<QString, QStringList> m_lines;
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
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void refit();
    void trigger(const QModelIndex& index);

    int m_height = 0;
    int m_fittedWidth = -1;
};
