/*
 * Shows who has the conversation and whether it is snoozed or muted, and offers the actions that
 * change this. The constructor creates the widgets once; refresh() then sets texts and visibility
 * from the session, and runs again on the session's signals, a new palette or a new clock.
 * rebuildMenu() composes the menu from the same conversation and clock. Its items call the session
 * and leave the header's widgets alone, so a result appears when the session signals a change.
 * When refresh() finds no conversation, the visitor panel button is all that stays.
 */
#include "workspace/ConversationHeader.h"

#include "server/Detached.h"
#include "session/Session.h"
#include "ui/Theme.h"
#include "workspace/ComposerStyle.h"
#include "workspace/ConversationHeaderPresets.h"
#include "workspace/MessageStyle.h"
#include "workspace/RelativeTime.h"
#include "workspace/VisitorPanelWidgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Makes a label, or styles the one passed in, which lets the eliding labels share the look. Plain
// text keeps a name such as "<b>" from being read as markup.
QLabel* textLabel(QWidget* parent, const QFont& font, const QColor& colour, QLabel* label = nullptr)
{
    if (!label)
        label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

QLabel* symbolLabel(QWidget* parent, QStringView name, const QFont& font, const QColor& colour)
{
    auto* label = new QLabel(parent);
    const int extent = QFontMetrics(font).height();
    label->setPixmap(ComposerStyle::symbolPixmap(name, extent, colour, parent->devicePixelRatioF()));
    return label;
}

// No icon is set here: refresh() draws it from the symbolName property, because the icon's colour
// depends on the current palette.
QToolButton* toolbarButton(QWidget* parent, QStringView symbolName, const QString& tooltip)
{
    auto* button = new QToolButton(parent);
    button->setProperty("symbolName", symbolName.toString());
    button->setAutoRaise(true);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    return button;
}

} // namespace

ConversationHeader::ConversationHeader(Session* session, QString conversationId, QWidget* parent)
    : QWidget(parent), m_session(session), m_conversationId(std::move(conversationId)),
      m_now([] { return QDateTime::currentDateTimeUtc(); }), m_zone(QTimeZone::systemTimeZone())
{
    const QFont font10 = Theme::font(font(), 10);
    const QFont font11 = Theme::font(font(), 11);
    const QColor secondary = MessageStyle::secondary(palette());
    const QColor tertiary = MessageStyle::tertiary(palette());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(14, 5, 14, 5);
    row->setSpacing(6);
    column->addLayout(row);

    // The state parts sit in one widget, so refresh() can hide them together when there is no
    // conversation.
    m_strip = new QWidget(this);
    auto* strip = new QHBoxLayout(m_strip);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(6);
    m_assigneeSymbol = new QLabel(m_strip);
    // The texts elide: the header never widens the column, whatever the names and times.
    m_assignment = new BoundedLabel(1, m_strip);
    textLabel(m_strip, font11, secondary, m_assignment);
    m_assignment->setObjectName(QStringLiteral("assignmentLine"));
    strip->addWidget(m_assigneeSymbol);
    strip->addWidget(m_assignment);

    m_snoozed = new BoundedLabel(1, m_strip);
    textLabel(m_strip, font11, tertiary, m_snoozed);
    m_snoozed->setObjectName(QStringLiteral("snoozedLine"));
    // Each part begins with its own dot separator, so hiding the whole list leaves no stray dot.
    // The first item must stay the QLabel made here, which the cast below relies on, and in the
    // mute part the last must stay the bell, which stateLine() asks about.
    m_snoozedPart = {textLabel(m_strip, font11, tertiary),
                     symbolLabel(m_strip, u"moon.zzz", font10, tertiary), m_snoozed};
    static_cast<QLabel*>(m_snoozedPart.first())->setText(QStringLiteral("\u00b7"));

    QLabel* bell = symbolLabel(m_strip, u"bell.slash", font10, tertiary);
    bell->setObjectName(QStringLiteral("mutedSymbol"));
    bell->setAccessibleName(QStringLiteral("Muted"));
    m_mutedPart = {textLabel(m_strip, font11, tertiary), bell};
    static_cast<QLabel*>(m_mutedPart.first())->setText(QStringLiteral("\u00b7"));
    // This order puts snooze before mute on screen, the same order stateLine() gives.
    for (QWidget* part : m_snoozedPart + m_mutedPart)
        strip->addWidget(part);
    row->addWidget(m_strip);
    row->addStretch(1);

    m_infoButton = toolbarButton(this, u"info.circle", QStringLiteral("Visitor details"));
    m_infoButton->setObjectName(QStringLiteral("visitorDetailsButton"));
    connect(m_infoButton, &QToolButton::clicked, this, [this] {
        if (m_session)
            m_session->setShowVisitorPanel(!m_session->showVisitorPanel());
    });
    row->addWidget(m_infoButton);

    m_actionsButton = toolbarButton(this, u"ellipsis.circle", QStringLiteral("More actions"));
    m_actionsButton->setObjectName(QStringLiteral("moreActionsButton"));
    m_actionsButton->setPopupMode(QToolButton::InstantPopup);
    m_actionsButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    m_menu = new QMenu(this);
    m_menu->setAccessibleName(QStringLiteral("More actions"));
    m_actionsButton->setMenu(m_menu);
    // The snoozed rule reads the clock: the menu is built anew each time it opens.
    connect(m_menu, &QMenu::aboutToShow, this, &ConversationHeader::rebuildMenu);
    row->addWidget(m_actionsButton);

    m_divider = new QFrame(this);
    m_divider->setFrameShape(QFrame::HLine);
    m_divider->setFrameShadow(QFrame::Plain);
    m_divider->setFixedHeight(1);
    m_divider->setForegroundRole(QPalette::Mid);
    column->addWidget(m_divider);

    connect(session, &Session::conversationsChanged, this, &ConversationHeader::refresh);
    connect(session, &Session::agentChanged, this, &ConversationHeader::refresh);
    connect(session, &Session::assignableAgentsChanged, this, &ConversationHeader::refresh);
    // Must come last: refresh() uses the buttons, the strip, the menu and the divider without
    // checking for null.
    refresh();
}

void ConversationHeader::setClock(Clock now, QTimeZone zone)
{
    m_now = std::move(now);
    m_zone = std::move(zone);
    refresh();
}

QString
ConversationHeader::assignmentLine(const std::optional<Conversation>& conversation,
                                   const std::optional<Agent>& agent,
                                   const std::function<std::optional<QString>(const QString&)>& nameOf)
{
    if (!conversation || !conversation->assigneeId)
        return QStringLiteral("Unassigned");
    // nameOf is asked only when the assignee is not the known agent. With no agent known, even the
    // agent's own conversation is shown by name.
    if (agent && agent->id == *conversation->assigneeId)
        return QStringLiteral("Assigned to you");
    return QStringLiteral("Assigned to ") +
           nameOf(*conversation->assigneeId).value_or(QStringLiteral("a teammate"));
}

std::optional<Conversation> ConversationHeader::conversation() const
{
    if (!m_session)
        return std::nullopt;
    if (const Conversation* conversation = m_session->conversation(m_conversationId))
        return *conversation;
    return std::nullopt;
}

bool ConversationHeader::isSnoozed(const Conversation& conversation) const
{
    // Strictly later: a snooze until 09:00 is over at 09:00 itself. The comparison is between
    // instants, so the two times may be in different zones.
    return conversation.snoozedUntil && *conversation.snoozedUntil > m_now();
}

QString ConversationHeader::stateLine() const
{
    // isVisibleTo() tells whether a part was hidden on purpose, so the line is right even before
    // the header is on screen, when isVisible() would be false for all of it.
    if (!m_strip->isVisibleTo(this))
        return {};
    QStringList parts{m_assignment->fullText()};
    if (m_snoozed->isVisibleTo(this))
        parts.append(m_snoozed->fullText());
    if (m_mutedPart.last()->isVisibleTo(this))
        parts.append(QStringLiteral("Muted"));
    return parts.join(QStringLiteral(" \u00b7 "));
}

void ConversationHeader::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The pixmaps have their colour painted in and do not follow the palette themselves.
    if (event->type() == QEvent::PaletteChange)
        refresh();
}

void ConversationHeader::refresh()
{
    // Breeze draws its symbols dark: they are drawn in the text colour so they show on dark too.
    for (QToolButton* button : {m_infoButton, m_actionsButton}) {
        const QString name = button->property("symbolName").toString();
        button->setIcon(QIcon(ComposerStyle::symbolPixmap(name, 16, palette().color(QPalette::ButtonText),
                                                          devicePixelRatioF())));
    }
    const std::optional<Conversation> c = conversation();
    m_strip->setVisible(c.has_value());
    m_divider->setVisible(c.has_value());
    m_actionsButton->setVisible(c.has_value());
    // An open menu keeps its items; it is built afresh each time it opens.
    if (!m_menu->isVisible())
        rebuildMenu();
    // Past this line the session exists too, as conversation() returns nothing without one;
    // m_session is used unchecked below.
    if (!c)
        return;

    const QFont font10 = Theme::font(font(), 10);
    m_assigneeSymbol->setPixmap(ComposerStyle::symbolPixmap(
        c->assigneeId ? u"person.fill" : u"person.badge.plus", QFontMetrics(font10).height(),
        MessageStyle::secondary(palette()), devicePixelRatioF()));
    m_assignment->setFullText(assignmentLine(c, m_session->agent(),
                                             [this](const QString& id) { return m_session->agentName(id); }));

    const bool snoozed = isSnoozed(*c);
    for (QWidget* part : m_snoozedPart)
        part->setVisible(snoozed);
    // While hidden the label keeps its last text, which stateLine() leaves out by checking
    // visibility.
    if (snoozed)
        m_snoozed->setFullText(QStringLiteral("Snoozed ") + relativeTime(*c->snoozedUntil, m_now()));

    const bool muted = m_session->isMuted(m_conversationId);
    for (QWidget* part : m_mutedPart)
        part->setVisible(muted);
}

void ConversationHeader::rebuildMenu()
{
    // clear() deletes the old actions, so running this under an open menu would take away the item
    // being pointed at.
    m_menu->clear();
    const std::optional<Conversation> c = conversation();
    if (!c)
        return;
    // Every action holds the store and the ids it was built with, never the header.
    const QPointer<Session> session = m_session;
    const QString id = m_conversationId;
    const std::optional<Agent>& agent = session->agent();
    // Also false when no agent is known, so the condition for the first item tests the agent
    // separately.
    const bool assignedToMe = c->assigneeId && agent && *c->assigneeId == agent->id;

    m_menu->addSection(QStringLiteral("Assign"));
    // Without a known agent there is nobody to assign to: the request would unassign.
    if (!assignedToMe && agent) {
        // The agent is looked up again at the choice, so a change since the menu was built is
        // respected, and no request goes out if there is none then.
        m_menu->addAction(QStringLiteral("Assign to Me"), [session, id] {
            if (session && session->agent())
                detached(session->assign(id, session->agent()->id));
        });
    }
    if (c->assigneeId)
        m_menu->addAction(QStringLiteral("Unassign"), [session, id] {
            if (session)
                detached(session->assign(id, std::nullopt));
        });
    // Only the present assignee is left out: of three agents with one assigned, two items remain.
    for (const Agent& teammate : session->agents(c->productId)) {
        if (c->assigneeId && teammate.id == *c->assigneeId)
            continue;
        // A name like "R&D" becomes "R&&D" in the label, since a menu takes a single "&" as a
        // shortcut mark.
        QAction* item =
            m_menu->addAction(ComposerStyle::literalLabel(QStringLiteral("Assign to ") + teammate.name),
                              [session, id, teammateId = teammate.id] {
                                  if (session)
                                      detached(session->assign(id, teammateId));
                              });
        item->setData(teammate.id);
    }

    m_menu->addSection(QStringLiteral("Snooze"));
    // The presets are read when the item is chosen, not when the menu was built.
    m_menu->addAction(QStringLiteral("Snooze Until Tomorrow Morning"), [this, session, id] {
        // Both presets capture the header to read its clock and zone; the menu is the header's
        // child, so they are destroyed along with it.
        if (session)
            detached(session->snooze(id, SnoozePresets::tomorrowMorning(m_now(), m_zone)));
    });
    m_menu->addAction(QStringLiteral("Snooze for 3 Days"), [this, session, id] {
        if (session)
            detached(session->snooze(id, SnoozePresets::threeDaysOut(m_now(), m_zone)));
    });
    // A snooze that has run out counts as none, so it gets no item.
    if (isSnoozed(*c))
        m_menu->addAction(QStringLiteral("Unsnooze"), [session, id] {
            if (session)
                detached(session->snooze(id, std::nullopt));
        });

    m_menu->addSeparator();
    // The label shows the state at building, while the choice inverts the state the session has
    // then.
    m_menu->addAction(session->isMuted(id) ? QStringLiteral("Unmute") : QStringLiteral("Mute Notifications"),
                      [session, id] {
                          if (session)
                              detached(session->setMuted(id, !session->isMuted(id)));
                      });
    // Fixed when the menu is built, so the choice does what its label says. Any status other than
    // Open leads to reopening.
    const ConversationStatus target =
        c->status == ConversationStatus::Open ? ConversationStatus::Closed : ConversationStatus::Open;
    m_menu->addAction(c->status == ConversationStatus::Open ? QStringLiteral("Close Conversation")
                                                            : QStringLiteral("Reopen Conversation"),
                      [session, id, target] {
                          if (session)
                              detached(session->setStatus(target, id));
                      });
}
