#pragma once

#include "model/Conversation.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class BlockButton;
class BoundedLabel;
class CustomDataModel;
class FittedListView;
class HistoryModel;
class JourneyModel;
class PanelSection;
class QLabel;
class Session;

// The side panel describing the visitor of the selected conversation: identity, location, the page
// open now, custom data, earlier conversations, the journey and the device. It follows
// Session::selectedConversationId, and its own state (journey expanded, "Copied" mark, the earlier
// conversations as loaded) carries over a change of selection.
class VisitorPanel : public QWidget {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    explicit VisitorPanel(Session* session, QWidget* parent = nullptr);
    ~VisitorPanel() override;

    // How long the "Copied" mark stays after a copy (2 s).
    void setCopiedMarkDuration(std::chrono::milliseconds duration);
    // The time relative times are told against (the system clock).
    void setClock(Clock clock);

    QString conversationId() const;
    bool showAllPages() const { return m_showAllPages; }
    bool didCopyEmail() const { return m_didCopyEmail; }
    // The visitor's earlier conversations as shown: the last load's answer without the open one.
    QList<Conversation> history() const;

signals:
    // The earlier conversations of the current visitor were written.
    void historyLoaded();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* makeIdentity();
    QWidget* makeLocation();
    QWidget* makeCurrentPage();
    QWidget* makeCustomData();
    QWidget* makeJourney();
    QWidget* makeDevice();

    void refresh();
    void fill(const std::optional<Conversation>& conversation);
    void fillIdentity(const std::optional<Conversation>& conversation);
    void fillLocation(const std::optional<Conversation>& conversation);
    void fillCurrentPage(const std::optional<Conversation>& conversation);
    void fillCustomData(const std::optional<Conversation>& conversation);
    void fillJourney();
    void fillDevice(const std::optional<Conversation>& conversation);
    void showHistory();

    void startHistoryLoad();
    QCoro::Task<> loadHistory(QString email, quint64 generation);

    void copy(const QString& text);
    void setDidCopyEmail(bool copied);
    void open(const QUrl& url);

    Session* const m_session;
    Clock m_clock;
    std::chrono::milliseconds m_copiedMarkDuration{2000};

    // View-local state.
    bool m_showAllPages = false;
    bool m_didCopyEmail = false;
    QList<Conversation> m_loadedHistory;

    bool m_shownOnce = false;
    std::optional<QString> m_historyKey; // the e-mail of the last load started
    quint64 m_historyGeneration = 0;
    QString m_filledId;
    std::optional<Conversation> m_filled;

    QWidget* m_identity = nullptr;
    BoundedLabel* m_name = nullptr;
    BlockButton* m_email = nullptr;
    BoundedLabel* m_emailText = nullptr;
    QLabel* m_copied = nullptr;
    QWidget* m_started = nullptr;
    QLabel* m_startedTime = nullptr;

    PanelSection* m_location = nullptr;
    BoundedLabel* m_place = nullptr;
    BoundedLabel* m_network = nullptr;
    BoundedLabel* m_ip = nullptr;

    PanelSection* m_currentPage = nullptr;
    BlockButton* m_currentPageButton = nullptr;
    BoundedLabel* m_currentTitle = nullptr;
    BoundedLabel* m_currentUrl = nullptr;

    PanelSection* m_customData = nullptr;
    CustomDataModel* m_customDataModel = nullptr;

    PanelSection* m_history = nullptr;
    HistoryModel* m_historyModel = nullptr;
    FittedListView* m_historyList = nullptr;

    PanelSection* m_journey = nullptr;
    JourneyModel* m_journeyModel = nullptr;
    FittedListView* m_journeyList = nullptr;
    BlockButton* m_journeyToggle = nullptr;
    QLabel* m_journeyToggleText = nullptr;

    PanelSection* m_device = nullptr;
    QList<QPair<QWidget*, BoundedLabel*>> m_deviceRows; // Browser, Language, Screen, Referrer
};
