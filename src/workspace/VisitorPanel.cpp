/*
 * Shows the details of the selected conversation's visitor in a scrolling column of sections, each
 * hidden while it has nothing to say. The constructor builds the widgets once; afterwards the
 * session's signals lead to refresh(), which refills them only when the selected id or its
 * conversation has changed. Earlier conversations take a separate path: they are loaded by the
 * visitor's email from the first show onwards, and an answer counts only if no newer load has
 * begun. Clicks copy the email, open a page in the desktop's browser, or ask the session to open
 * another conversation.
 */
#include "workspace/VisitorPanel.h"

#include "server/Detached.h"
#include "session/Session.h"
#include "ui/Theme.h"
#include "workspace/PanelSection.h"
#include "workspace/RelativeTime.h"
#include "workspace/VisitorDescription.h"
#include "workspace/VisitorPanelLists.h"
#include "workspace/VisitorPanelWidgets.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using VisitorPanelStyle::Tone;

namespace {

// Fixes the order of the device rows and is the key to them: makeDevice builds one row per label,
// and fillDevice matches these texts against those from VisitorDescription::deviceRows. A label
// spelled differently there would leave its row hidden.
const QStringList deviceLabels{QStringLiteral("Browser"), QStringLiteral("Language"),
                               QStringLiteral("Screen"), QStringLiteral("Referrer")};

QVBoxLayout* column(QWidget* owner, int spacing)
{
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Labels placed inside a button are made with selectable false, since selecting text by mouse and
// clicking the button would compete for the same press.
BoundedLabel* textLabel(int maxLines, const QFont& font, Tone tone, bool selectable, QWidget* parent)
{
    auto* label = new BoundedLabel(maxLines, parent);
    label->setFont(font);
    VisitorPanelStyle::setTone(label, tone);
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QLabel* fixedLabel(const QString& text, const QFont& font, Tone tone, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Without this QLabel guesses the format and could render a text that looks like markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    VisitorPanelStyle::setTone(label, tone);
    return label;
}

// Hides the label for an empty text, so it takes no room in its layout; fillLocation later reads
// that hidden state.
void setShownText(BoundedLabel* label, const QString& text)
{
    label->setFullText(text);
    label->setVisible(!text.isEmpty());
}

} // namespace

VisitorPanel::VisitorPanel(Session* session, QWidget* parent)
    : QWidget(parent), m_session(session), m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so with the horizontal bar switched off long texts
    // have to wrap or be cut within the column.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setBackgroundRole(QPalette::Window);
    // Focusable so the keyboard can scroll it, so it needs a name.
    scroll->setAccessibleName(QStringLiteral("Visitor details"));

    auto* content = new QWidget(scroll);
    content->setBackgroundRole(QPalette::Window);
    auto* sections = new QVBoxLayout(content);
    sections->setContentsMargins(16, 16, 16, 16);
    sections->setSpacing(18);

    // The make functions also set the member pointers that the fill functions use without a check,
    // so all of them must run before the refresh at the end.
    m_identity = makeIdentity();
    m_location = new PanelSection(QStringLiteral("Location"), makeLocation(), content);
    m_location->setObjectName(QStringLiteral("locationSection"));
    m_currentPage = new PanelSection(QStringLiteral("Now viewing"), makeCurrentPage(), content);
    m_currentPage->setObjectName(QStringLiteral("currentPageSection"));

    m_customData = new PanelSection(QStringLiteral("Custom data"), makeCustomData(), content);
    m_customData->setObjectName(QStringLiteral("customDataSection"));

    m_historyModel = new HistoryModel(this);
    m_historyList = new FittedListView(content);
    m_historyList->setObjectName(QStringLiteral("historyList"));
    m_historyList->setAccessibleName(QStringLiteral("Previous conversations"));
    m_historyList->setItemDelegate(new HistoryDelegate(m_historyList));
    m_historyList->setModel(m_historyModel);
    // The row hands over only the conversation's id; the panel changes nothing itself and follows
    // when the session reports a new selection.
    connect(m_historyList, &FittedListView::rowTriggered, this, [this](const QModelIndex& index) {
        m_session->openFromDeepLink(index.data(VisitorPanelRoles::ConversationId).toString());
    });
    m_history = new PanelSection(QStringLiteral("Previous conversations"), m_historyList, content);
    m_history->setObjectName(QStringLiteral("historySection"));

    m_journey = new PanelSection(QStringLiteral("Journey"), makeJourney(), content);
    m_journey->setObjectName(QStringLiteral("journeySection"));
    m_device = new PanelSection(QStringLiteral("Device"), makeDevice(), content);
    m_device->setObjectName(QStringLiteral("deviceSection"));

    // The order of this list is the order on screen, from top to bottom.
    for (QWidget* section :
         {m_identity, static_cast<QWidget*>(m_location), static_cast<QWidget*>(m_currentPage),
          static_cast<QWidget*>(m_customData), static_cast<QWidget*>(m_history),
          static_cast<QWidget*>(m_journey), static_cast<QWidget*>(m_device)}) {
        section->setParent(content);
        // An explicit hide outlasts the showing of the panel, so a section stays out of sight
        // until its fill function finds something for it.
        section->hide();
        sections->addWidget(section);
    }
    // Takes up the spare height, so a few short sections stay at the top instead of spreading out.
    sections->addStretch(1);
    scroll->setWidget(content);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    connect(m_session, &Session::conversationsChanged, this, &VisitorPanel::refresh);
    connect(m_session, &Session::selectedConversationIdChanged, this, &VisitorPanel::refresh);
    // Fills the panel for a conversation that is already selected. The history is not requested
    // yet, as the panel has not been shown.
    refresh();
}

VisitorPanel::~VisitorPanel() = default;

void VisitorPanel::setCopiedMarkDuration(std::chrono::milliseconds duration)
{
    m_copiedMarkDuration = duration;
}

void VisitorPanel::setClock(Clock clock)
{
    m_clock = std::move(clock);
    // Relative times were computed with the old clock, so they are told again. The journey's
    // delegate reads m_clock through a lambda and needs no new one.
    fill(m_filled);
}

// No selection is given as an empty string, which refresh() then looks up like any other id.
QString VisitorPanel::conversationId() const
{
    return m_session->selectedConversationId().value_or(QString());
}

// The loaded list keeps the open conversation and drops it only on reading. Moving between two
// conversations of one visitor therefore needs a new filter but no new load.
QList<Conversation> VisitorPanel::history() const
{
    return VisitorDescription::historyFilter(m_loadedHistory, conversationId());
}

QWidget* VisitorPanel::makeIdentity()
{
    auto* identity = new QWidget;
    identity->setObjectName(QStringLiteral("identitySection"));
    QVBoxLayout* layout = column(identity, 4);

    m_name = textLabel(2, Theme::font(font(), 15, QFont::DemiBold), Tone::Primary, true, identity);
    m_name->setObjectName(QStringLiteral("visitorName"));
    layout->addWidget(m_name);

    m_email = new BlockButton(identity);
    m_email->setObjectName(QStringLiteral("emailButton"));
    m_email->setToolTip(QStringLiteral("Copy email address"));
    auto* emailRow = new QHBoxLayout(m_email);
    emailRow->setContentsMargins(0, 0, 0, 0);
    emailRow->setSpacing(5);
    m_emailText = textLabel(2, Theme::font(font(), 13), Tone::Accent, false, m_email);
    m_copied = fixedLabel(QStringLiteral("Copied"), Theme::font(font(), 10), Tone::Secondary, m_email);
    m_copied->setObjectName(QStringLiteral("copiedMark"));
    m_copied->hide();
    BlockButton::passClicks(m_emailText);
    BlockButton::passClicks(m_copied);
    emailRow->addWidget(m_emailText, 0, Qt::AlignVCenter);
    emailRow->addWidget(m_copied, 0, Qt::AlignVCenter);
    emailRow->addStretch(1);
    // Copies the full text, as the label may show an address cut at two lines. It is read at the
    // click, so it belongs to the conversation shown at that moment.
    connect(m_email, &QAbstractButton::clicked, this, [this] { copy(m_emailText->fullText()); });
    layout->addWidget(m_email);

    // The word and the time share one widget, so fillIdentity hides both with a single call when
    // the start is unknown.
    m_started = new QWidget(identity);
    m_started->setObjectName(QStringLiteral("startedLine"));
    auto* startedRow = new QHBoxLayout(m_started);
    startedRow->setContentsMargins(0, 0, 0, 0);
    startedRow->setSpacing(4);
    startedRow->addWidget(
        fixedLabel(QStringLiteral("Started"), Theme::font(font(), 11), Tone::Secondary, m_started));
    m_startedTime = fixedLabel(QString(), Theme::font(font(), 11), Tone::Secondary, m_started);
    startedRow->addWidget(m_startedTime);
    startedRow->addStretch(1);
    layout->addWidget(m_started);
    return identity;
}

QWidget* VisitorPanel::makeLocation()
{
    auto* lines = new QWidget;
    QVBoxLayout* layout = column(lines, 3);
    m_place = textLabel(3, Theme::font(font(), 13), Tone::Primary, true, lines);
    m_place->setObjectName(QStringLiteral("placeLine"));
    m_network = textLabel(2, Theme::font(font(), 12), Tone::Secondary, true, lines);
    m_network->setObjectName(QStringLiteral("networkLine"));
    m_ip = textLabel(1, Theme::monospaced(Theme::font(font(), 11)), Tone::Secondary, true, lines);
    m_ip->setObjectName(QStringLiteral("ipLine"));
    for (QWidget* line : {m_place, m_network, m_ip})
        layout->addWidget(line);
    return lines;
}

QWidget* VisitorPanel::makeCurrentPage()
{
    m_currentPageButton = new BlockButton;
    m_currentPageButton->setObjectName(QStringLiteral("currentPage"));
    QVBoxLayout* layout = column(m_currentPageButton, 2);
    m_currentTitle =
        textLabel(3, Theme::font(font(), 13, QFont::Medium), Tone::Primary, false, m_currentPageButton);
    m_currentUrl = textLabel(3, Theme::font(font(), 12), Tone::Accent, false, m_currentPageButton);
    m_currentUrl->setObjectName(QStringLiteral("currentPageUrl"));
    for (QWidget* line : {static_cast<QWidget*>(m_currentTitle), static_cast<QWidget*>(m_currentUrl)}) {
        BlockButton::passClicks(line);
        layout->addWidget(line);
    }
    connect(m_currentPageButton, &QAbstractButton::clicked, this, [this] {
        // The address is read from the label and tested again at the click, by the same rule that
        // fillCurrentPage uses to decide whether the button is clickable.
        if (const std::optional<QUrl> url = VisitorDescription::pageURL(m_currentUrl->fullText()))
            open(*url);
    });
    return m_currentPageButton;
}

QWidget* VisitorPanel::makeCustomData()
{
    m_customDataModel = new CustomDataModel(this);
    auto* list = new FittedListView;
    list->setObjectName(QStringLiteral("customDataList"));
    list->setAccessibleName(QStringLiteral("Custom data"));
    // Rows may differ in height, so the view must not take the first row's size for all of them.
    list->setUniformItemSizes(false);
    list->setItemDelegate(new CustomDataDelegate(list));
    list->setModel(m_customDataModel);
    // A row that supplies no URL yields an invalid one here, and open() ignores it.
    connect(list, &FittedListView::rowTriggered, this,
            [this](const QModelIndex& index) { open(index.data(VisitorPanelRoles::Url).toUrl()); });
    // The values as the visitor's browser sent them, for copying.
    auto* copyValue = new QAction(QStringLiteral("Copy"), list);
    copyValue->setShortcut(QKeySequence::Copy);
    // The shortcut works only while the list itself has the focus, so it does not take the copy
    // key from the selectable labels elsewhere in the panel.
    copyValue->setShortcutContext(Qt::WidgetShortcut);
    connect(copyValue, &QAction::triggered, list, [list] {
        // Without a current row the clipboard keeps what it has.
        if (list->currentIndex().isValid())
            QGuiApplication::clipboard()->setText(
                list->currentIndex().data(VisitorPanelRoles::Value).toString());
    });
    list->addAction(copyValue);
    list->setContextMenuPolicy(Qt::ActionsContextMenu);
    return list;
}

QWidget* VisitorPanel::makeJourney()
{
    auto* journey = new QWidget;
    QVBoxLayout* layout = column(journey, 8);
    m_journeyModel = new JourneyModel(this);
    m_journeyList = new FittedListView(journey);
    m_journeyList->setObjectName(QStringLiteral("journeyList"));
    m_journeyList->setAccessibleName(QStringLiteral("Journey"));
    m_journeyList->setUniformItemSizes(false);
    // The delegate gets a function and not a time, so each call asks the clock in force then,
    // including one set later by setClock.
    m_journeyList->setItemDelegate(new JourneyDelegate([this] { return m_clock(); }, m_journeyList));
    m_journeyList->setModel(m_journeyModel);
    connect(m_journeyList, &FittedListView::rowTriggered, this,
            [this](const QModelIndex& index) { open(index.data(VisitorPanelRoles::Url).toUrl()); });
    layout->addWidget(m_journeyList);

    m_journeyToggle = new BlockButton(journey);
    m_journeyToggle->setObjectName(QStringLiteral("journeyToggle"));
    auto* toggleRow = new QHBoxLayout(m_journeyToggle);
    toggleRow->setContentsMargins(0, 0, 0, 0);
    m_journeyToggleText = fixedLabel(QString(), Theme::font(font(), 11), Tone::Accent, m_journeyToggle);
    BlockButton::passClicks(m_journeyToggleText);
    toggleRow->addWidget(m_journeyToggleText);
    toggleRow->addStretch(1);
    // Only the journey is filled again, from the conversation already held. The choice belongs to
    // the panel, so it carries over when another conversation is selected.
    connect(m_journeyToggle, &QAbstractButton::clicked, this, [this] {
        m_showAllPages = !m_showAllPages;
        fillJourney();
    });
    layout->addWidget(m_journeyToggle);
    return journey;
}

QWidget* VisitorPanel::makeDevice()
{
    auto* device = new QWidget;
    QVBoxLayout* layout = column(device, 6);
    for (const QString& label : deviceLabels) {
        auto* row = new QWidget(device);
        row->setObjectName(QStringLiteral("device") + label);
        QVBoxLayout* rowLayout = column(row, 1);
        rowLayout->addWidget(fixedLabel(label, Theme::font(font(), 10), Tone::Secondary, row));
        BoundedLabel* value = textLabel(4, Theme::font(font(), 12), Tone::Primary, true, row);
        rowLayout->addWidget(value);
        layout->addWidget(row);
        // Appended in the order of deviceLabels; fillDevice relies on the same index in both
        // lists.
        m_deviceRows.append({row, value});
    }
    return device;
}

void VisitorPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The first show starts the history load that refresh() held back, so a panel that is never
    // shown sends no request.
    if (!m_shownOnce) {
        m_shownOnce = true;
        startHistoryLoad();
    }
    fillIdentity(m_filled); // relative times are told when the panel is drawn
}

void VisitorPanel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Tones are put on the labels one by one, so after a palette change they have to be applied
    // again across the panel.
    if (event->type() == QEvent::PaletteChange)
        VisitorPanelStyle::applyTones(this);
}

void VisitorPanel::refresh()
{
    const QString id = conversationId();
    std::optional<Conversation> conversation =
        VisitorDescription::conversation(m_session->conversations(), id);
    // The session reports changes to its whole list, so news about another conversation ends here
    // without touching the widgets. The id is compared too: two ids missing from the list both
    // give an absent conversation, yet the history must be filtered anew.
    if (id != m_filledId || conversation != m_filled) {
        // Must be worked out before m_filledId is overwritten.
        const bool otherConversation = id != m_filledId;
        m_filledId = id;
        m_filled = std::move(conversation);
        fill(m_filled);
        // The history leaves out the open conversation by its id, so a new id needs the list
        // filtered again even if the visitor, and with it the load key, stays the same.
        if (otherConversation)
            showHistory();
    }
    // Called on each refresh, changed or not; startHistoryLoad returns at once while the email is
    // the same.
    if (m_shownOnce)
        startHistoryLoad();
}

// fillJourney takes no argument and reads m_filled, so m_filled must be set before this is called.
void VisitorPanel::fill(const std::optional<Conversation>& conversation)
{
    fillIdentity(conversation);
    fillLocation(conversation);
    fillCurrentPage(conversation);
    fillCustomData(conversation);
    fillJourney();
    fillDevice(conversation);
}

void VisitorPanel::fillIdentity(const std::optional<Conversation>& conversation)
{
    m_identity->setVisible(conversation.has_value());
    // The section is hidden by now, so its old texts can stay until the next conversation replaces
    // them.
    if (!conversation)
        return;
    m_name->setFullText(VisitorDescription::visitorName(conversation->visitor));
    const QString& email = conversation->visitor.email;
    m_emailText->setFullText(email);
    m_email->setAccessibleName(VisitorPanelStyle::accessibleText(email));
    m_email->setVisible(!email.isEmpty());
    // Applied from the stored flag, so a refill during the mark's time neither hides it early nor
    // brings it back.
    m_copied->setVisible(m_didCopyEmail);
    m_started->setVisible(conversation->createdAt.has_value());
    if (conversation->createdAt)
        m_startedTime->setText(relativeTime(*conversation->createdAt, m_clock()));
}

void VisitorPanel::fillLocation(const std::optional<Conversation>& conversation)
{
    const std::optional<VisitorGeo> geo = conversation && conversation->visitor.meta
                                              ? std::as_const(conversation->visitor.meta)->geo
                                              : std::nullopt;
    setShownText(m_place, VisitorDescription::placeLine(geo));
    setShownText(m_network, VisitorDescription::networkLine(geo));
    setShownText(m_ip, VisitorDescription::ipLine(conversation));
    // Asks isHidden and not isVisible, which is false for every child while the panel itself is
    // not on screen and would hide the section for good. One line with text, such as the IP
    // address alone, is enough to show it.
    m_location->setVisible(!m_place->isHidden() || !m_network->isHidden() || !m_ip->isHidden());
}

void VisitorPanel::fillCurrentPage(const std::optional<Conversation>& conversation)
{
    const std::optional<VisitorPage> page = VisitorDescription::currentPage(conversation);
    m_currentPage->setVisible(page.has_value());
    if (!page)
        return;
    const QString url = page->url.value_or(QString());
    setShownText(m_currentTitle, page->title.value_or(QString()));
    m_currentUrl->setFullText(url);
    // An address that may not be opened is still shown, but in the primary tone and without a
    // click.
    const bool openable = VisitorDescription::pageURL(url).has_value();
    m_currentPageButton->setClickable(openable);
    VisitorPanelStyle::setTone(m_currentUrl, openable ? Tone::Accent : Tone::Primary);
    // The label stops at three lines, so the tooltip carries the whole address.
    m_currentPageButton->setToolTip(VisitorPanelStyle::plainToolTip(url));
    // The hidden state of the title, just set by setShownText, tells whether there is one to read
    // out; otherwise the address names the button.
    m_currentPageButton->setAccessibleName(
        VisitorPanelStyle::accessibleText(m_currentTitle->isHidden() ? url : m_currentTitle->fullText()));
}

void VisitorPanel::fillCustomData(const std::optional<Conversation>& conversation)
{
    QList<OrderedStringMap::Pair> pairs = VisitorDescription::customData(conversation);
    m_customData->setVisible(!pairs.isEmpty());
    // Equal pairs leave the model alone, so the list keeps its current row, which the copy action
    // depends on, when some other part of the conversation changes.
    if (pairs != m_customDataModel->pairs())
        m_customDataModel->setPairs(std::move(pairs));
}

void VisitorPanel::fillJourney()
{
    VisitorDescription::Journey journey = VisitorDescription::journey(m_filled, m_showAllPages);
    m_journey->setVisible(journey.total > 0);
    // Only the page list is moved out; the total and the toggle's label are separate members and
    // stay usable.
    m_journeyModel->setPages(std::move(journey.shown));
    m_journeyToggle->setVisible(journey.toggleLabel.has_value());
    if (journey.toggleLabel) {
        m_journeyToggleText->setText(*journey.toggleLabel);
        m_journeyToggle->setAccessibleName(*journey.toggleLabel);
    }
}

void VisitorPanel::fillDevice(const std::optional<Conversation>& conversation)
{
    const QList<VisitorDescription::DeviceRow> rows = VisitorDescription::deviceRows(conversation);
    m_device->setVisible(!rows.isEmpty());
    // Goes by the fixed labels, because the rows found may have gaps: with only a browser and a
    // screen known, widgets 0 and 2 are shown and 1 and 3 are hidden and emptied.
    for (qsizetype i = 0; i < deviceLabels.size(); ++i) {
        const auto found =
            std::find_if(rows.cbegin(), rows.cend(), [&](const VisitorDescription::DeviceRow& r) {
                return r.label == deviceLabels.at(i);
            });
        m_deviceRows[i].first->setVisible(found != rows.cend());
        m_deviceRows[i].second->setFullText(found != rows.cend() ? found->value : QString());
    }
}

void VisitorPanel::showHistory()
{
    const QList<Conversation> shown = history();
    // Judged after filtering, so a visitor whose only conversation is the open one gets no
    // section.
    m_history->setVisible(!shown.isEmpty());
    m_historyModel->setConversations(shown);
}

void VisitorPanel::startHistoryLoad()
{
    // The email is the load key: conversations with the same address share one load, and an absent
    // conversation counts as an empty address.
    const QString key = m_filled ? m_filled->visitor.email : QString();
    if (m_historyKey == key)
        return;
    // Stored before the request starts, so further refreshes while it runs do not send it again.
    m_historyKey = key;
    // A newer key supersedes the running load: its answer, when it comes, is dropped.
    const quint64 generation = ++m_historyGeneration;
    // Nothing can be looked up without an address, so the list is emptied at once and the signal
    // is sent as after a load. The generation has already moved on, so a load still running cannot
    // refill it.
    if (key.isEmpty()) {
        m_loadedHistory.clear();
        showHistory();
        emit historyLoaded();
        return;
    }
    detached(loadHistory(key, generation));
}

// The email is taken by value because the coroutine outlives the caller's local string.
QCoro::Task<> VisitorPanel::loadHistory(QString email, quint64 generation)
{
    // The panel can be destroyed while the request runs, so after the wait its members are reached
    // only through this guarded pointer.
    QPointer<VisitorPanel> self(this);
    QCoro::Task<QList<Conversation>> request = m_session->visitorConversations(email);
    QList<Conversation> found = co_await request;
    // If the load for one visitor is generation 1 and another visitor is chosen, the counter
    // becomes 2; the first answer then finds 1 against 2 and ends without changing the list or
    // sending historyLoaded.
    if (!self || generation != self->m_historyGeneration)
        co_return;
    self->m_loadedHistory = std::move(found);
    self->showHistory();
    emit self->historyLoaded();
}

void VisitorPanel::copy(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
    setDidCopyEmail(true);
    // Each copy clears the mark on its own schedule; the first to end clears it.
    QTimer::singleShot(m_copiedMarkDuration, Qt::PreciseTimer, this, [this] { setDidCopyEmail(false); });
}

// Keeps the flag beside the label's visibility, since fillIdentity sets that visibility again from
// the flag.
void VisitorPanel::setDidCopyEmail(bool copied)
{
    m_didCopyEmail = copied;
    m_copied->setVisible(copied);
}

// Tests validity only. Which schemes may be opened is settled before the call, as pageURL does for
// the current page.
void VisitorPanel::open(const QUrl& url)
{
    if (url.isValid())
        QDesktopServices::openUrl(url);
}
