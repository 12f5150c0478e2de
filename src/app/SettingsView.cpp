/*
 * Shows the settings in a dialog whose stack holds the root page at index 0 and at most one admin
 * page above it. makeRootPage builds the sections once; refresh then fills them and shows or hides
 * them from the session, at construction and on each agentChanged. A chosen notify mode goes to
 * the session, and the picker waits for agentChanged to show the result.
 */
#include "app/SettingsView.h"

#include "admin/AdminViews.h"
#include "server/Detached.h"
#include "session/Session.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The order here is the order in the picker. Each row carries its mode as item data and is looked
// up by it, so rows can be reordered without touching the handlers.
const std::array<std::pair<NotifyMode, const char*>, 3> notifyRows{{
    {NotifyMode::All, "Everything"},
    {NotifyMode::Mine, "Mine and unassigned"},
    {NotifyMode::Mentions, "Mentions only"},
}};

// PlainText stops Qt from guessing at rich text, so a name or email containing tags is shown as
// typed.
QLabel* plainLabel(const QString& text = QString())
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The "Server" row, label and value in the secondary style; it depends only on the base URL.
void addServerRow(QFormLayout* form, const QUrl& baseURL)
{
    auto* label = plainLabel(QStringLiteral("Server"));
    auto* value = plainLabel(SettingsView::serverText(baseURL));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    for (QLabel* secondary : {label, value})
        secondary->setForegroundRole(QPalette::PlaceholderText);
    form->addRow(label, value);
}

const QString linkSheet = QStringLiteral("QPushButton { text-align: left; padding: 4px 2px; }");

// The chevron is only in the visible text; the accessible name leaves it out. The object name is
// how changeEvent finds these buttons.
QPushButton* linkButton(const QString& text)
{
    auto* button = new QPushButton(text + QStringLiteral("  ›"));
    button->setObjectName(QStringLiteral("adminLink"));
    button->setFlat(true);
    button->setAccessibleName(text);
    button->setStyleSheet(linkSheet);
    return button;
}

} // namespace

SettingsView::SettingsView(Session* session, QWidget* parent)
    : QDialog(parent), m_session(session), m_stack(new QStackedWidget(this))
{
    setWindowTitle(QStringLiteral("Settings"));
    setWindowModality(Qt::WindowModal);
    // Done and Sign Out both close the sheet and so delete it; whoever keeps a pointer to it needs
    // a guarded one.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(460, 420);
    resize(480, 560);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    // The root page must be built before refresh runs, because refresh writes to the labels and
    // group boxes that makeRootPage creates.
    m_stack->addWidget(makeRootPage());

    connect(session, &Session::agentChanged, this, &SettingsView::refresh);
    refresh();
}

void SettingsView::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // A style sheet keeps the colours of the palette it was applied with, and a palette switch does not
    // reach a styled button: the links are styled again for the new one (the desktop turning dark).
    if (event->type() == QEvent::PaletteChange) {
        for (QPushButton* link : findChildren<QPushButton*>(QStringLiteral("adminLink"))) {
            link->setStyleSheet(QString());
            link->setStyleSheet(linkSheet);
        }
    }
}

QString SettingsView::mutedLine(qsizetype count)
{
    if (count <= 0)
        return {};
    return QStringLiteral("%1 muted conversation%2").arg(count).arg(count == 1 ? "" : "s");
}

// The host leaves out scheme, port and path, so one host at ports 8080 and 8443 gives the same
// text.
QString SettingsView::serverText(const QUrl& baseURL)
{
    return baseURL.host().isEmpty() ? baseURL.toString(QUrl::FullyEncoded) : baseURL.host();
}

QWidget* SettingsView::makeHeader(const QString& title, QWidget* leading, QWidget* trailing)
{
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 10, 12, 6);
    auto* titleLabel = plainLabel(title);
    QFont font = titleLabel->font();
    font.setBold(true);
    titleLabel->setFont(font);
    // Both side cells get stretch 1, with an empty widget standing in for a missing one, so the
    // title is held near the middle whichever side has a button.
    row->addWidget(leading ? leading : new QWidget, 1, Qt::AlignLeft);
    row->addWidget(titleLabel, 0, Qt::AlignCenter);
    row->addWidget(trailing ? trailing : new QWidget, 1, Qt::AlignRight);
    return header;
}

// Most widgets here start without a parent; adding them to a layout or the scroll area hands them
// to the page, which the stack then owns.
QWidget* SettingsView::makeRootPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* done = new QPushButton(QStringLiteral("Done"));
    done->setDefault(true);
    done->setAccessibleName(done->text());
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(makeHeader(QStringLiteral("Settings"), nullptr, done));

    m_sections = new QWidget;
    auto* sections = new QVBoxLayout(m_sections);
    sections->setContentsMargins(16, 4, 16, 16);
    sections->setSpacing(14);

    // Signed out there is no account, but the server the client talks to is still worth seeing.
    m_signedOutServer = new QWidget;
    auto* signedOutServer = new QFormLayout(m_signedOutServer);
    signedOutServer->setContentsMargins(0, 0, 0, 0);
    // The server text is taken once, when the page is built; refresh never touches it.
    addServerRow(signedOutServer, m_session->baseURL());

    m_notifications = new QGroupBox(QStringLiteral("Notifications"));
    auto* notifications = new QFormLayout(m_notifications);
    m_notifyMode = new QComboBox;
    m_notifyMode->setAccessibleName(QStringLiteral("Notify me about"));
    // The mode travels as an int inside the QVariant, and refresh must search with the same int
    // form for findData to match.
    for (const auto& [mode, text] : notifyRows)
        m_notifyMode->addItem(QString::fromLatin1(text), QVariant::fromValue(int(mode)));
    notifications->addRow(plainLabel(QStringLiteral("Notify me about")), m_notifyMode);
    m_muted = plainLabel();
    m_muted->setObjectName(QStringLiteral("mutedLine"));
    m_muted->setFont(Theme::font(m_muted->font(), 10)); // text style caption
    m_muted->setForegroundRole(QPalette::PlaceholderText);
    notifications->addRow(m_muted);
    // activated, not currentIndexChanged: choosing the current mode again still sends it.
    connect(m_notifyMode, &QComboBox::activated, this, &SettingsView::notifyModeChosen);

    m_account = new QGroupBox(QStringLiteral("Account"));
    auto* account = new QFormLayout(m_account);
    m_name = plainLabel();
    m_email = plainLabel();
    m_role = plainLabel();
    for (QLabel* value : {m_name, m_email, m_role})
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    account->addRow(plainLabel(QStringLiteral("Name")), m_name);
    account->addRow(plainLabel(QStringLiteral("Email")), m_email);
    account->addRow(plainLabel(QStringLiteral("Role")), m_role);
    addServerRow(account, m_session->baseURL());
    auto* signOut = new QPushButton(QStringLiteral("Sign Out"));
    signOut->setAccessibleName(signOut->text());
    QPalette destructive = signOut->palette();
    destructive.setColor(QPalette::ButtonText, QColor(0xe0, 0x2b, 0x2b));
    signOut->setPalette(destructive);
    connect(signOut, &QPushButton::clicked, this, &SettingsView::signOut);
    account->addRow(signOut);

    m_admin = new QGroupBox(QStringLiteral("Admin"));
    auto* admin = new QVBoxLayout(m_admin);
    const std::array<std::pair<AdminScreen, QString>, 3> links{{
        {AdminScreen::Products, QStringLiteral("Products")},
        {AdminScreen::Agents, QStringLiteral("Agents")},
        {AdminScreen::Canned, QStringLiteral("Canned Responses")},
    }};
    for (const auto& [screen, title] : links) {
        QPushButton* link = linkButton(title);
        // Both values are copied into the lambda, since the array of links is a local that is gone
        // by the time of a click.
        connect(link, &QPushButton::clicked, this,
                [this, which = screen, title] { pushAdminScreen(which, title); });
        admin->addWidget(link);
    }

    sections->addWidget(m_signedOutServer);
    for (QGroupBox* section : {m_notifications, m_account, m_admin})
        sections->addWidget(section);
    sections->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(m_sections);
    // Only a holder of the sections: Tab goes to their controls.
    scroll->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(scroll, 1);
    return page;
}

void SettingsView::refresh()
{
    const std::optional<Agent>& agent = m_session->agent();
    // Either this row or the account section shows, never both, so the server appears once whether
    // or not an agent is signed in.
    m_signedOutServer->setVisible(!agent);
    m_notifications->setVisible(agent.has_value());
    m_account->setVisible(agent.has_value());
    m_admin->setVisible(m_session->isAdmin());
    if (!agent)
        return;
    // A missing mode counts as All, and a missing mute list below counts as 0.
    const NotifyMode mode = agent->notifyMode.value_or(NotifyMode::All);
    // Setting the index from code does not emit activated, so a refresh does not send the mode
    // back to the server.
    m_notifyMode->setCurrentIndex(m_notifyMode->findData(QVariant::fromValue(int(mode))));
    m_muted->setText(mutedLine(agent->mutedConversationIds ? agent->mutedConversationIds->size() : 0));
    m_muted->setVisible(!m_muted->text().isEmpty());
    m_name->setText(agent->name);
    m_email->setText(agent->email);
    m_role->setText(rawValue(agent->role));
}

void SettingsView::notifyModeChosen(int index)
{
    // With All stored and Mine chosen, mode is Mine, refresh puts the picker back to All, and Mine
    // is what the session is asked to set.
    const auto mode = NotifyMode(m_notifyMode->itemData(index).toInt());
    // The picker shows the store's mode until the server's answer replaces the agent.
    refresh();
    detached(m_session->setNotifyMode(mode));
}

void SettingsView::signOut()
{
    m_session->logout();
    accept();
}

void SettingsView::pushAdminScreen(AdminScreen which, const QString& title)
{
    // Any admin page still open is dropped first, which keeps the stack at two pages at most.
    popToRoot();
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* back = new QToolButton;
    back->setText(QStringLiteral("Settings"));
    back->setIcon(symbol(u"chevron.left"));
    back->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    back->setAutoRaise(true);
    back->setAccessibleName(QStringLiteral("Back"));
    connect(back, &QToolButton::clicked, this, &SettingsView::popToRoot);
    layout->addWidget(makeHeader(title, back, nullptr));
    QWidget* screen = nullptr;
    // The switch names each AdminScreen value, so screen is set before it reaches the layout; a
    // new value needs its own case here.
    switch (which) {
    case AdminScreen::Products:
        screen = new AdminProductsView(m_session, page);
        break;
    case AdminScreen::Canned:
        screen = new AdminCannedView(m_session, page);
        break;
    case AdminScreen::Agents:
        screen = new AdminAgentsView(m_session, page);
        break;
    }
    layout->addWidget(screen, 1);
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
}

void SettingsView::popToRoot()
{
    while (m_stack->count() > 1) {
        QWidget* page = m_stack->widget(m_stack->count() - 1);
        // removeWidget leaves the page alive. The Back button sits on that page, so deletion waits
        // for the event loop, after its click handler has returned.
        m_stack->removeWidget(page);
        page->deleteLater();
    }
    m_stack->setCurrentIndex(0);
}
