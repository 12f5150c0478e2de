/*
 * Builds the column of one conversation and keeps its title and presence line in step with the
 * session. The constructor stacks header, presence line, message list and composer for one session
 * and conversation id, then reads the present state once; session signals bring later changes. The
 * first show starts load(), which fetches the conversation and then its product's canned
 * responses, hands those to the composer and emits loaded(). The session is held as a plain
 * pointer, so it must live as long as the view is in use.
 */
#include "workspace/ConversationDetailView.h"

#include "server/Detached.h"
#include "session/Session.h"
#include "ui/DisplayText.h"
#include "workspace/AttachmentImageCache.h"
#include "workspace/ConversationHeader.h"
#include "workspace/MessageComposer.h"
#include "workspace/MessageListModel.h"
#include "workspace/MessageListView.h"
#include "workspace/MessageStyle.h"
#include "workspace/VisitorPanelWidgets.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

} // namespace

ConversationDetailView::ConversationDetailView(Session* session, QString conversationId, QWidget* parent)
    : QWidget(parent), m_session(session), m_conversationId(std::move(conversationId))
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    AttachmentImageCache::shared().setNetwork(session->api().urlSession);
    // A fresh view tries the thumbnails that failed before once more.
    AttachmentImageCache::shared().forgetFailures();

    m_model = new MessageListModel(session, m_conversationId, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeader());

    // One elided line: the names never widen the column.
    m_presence = new BoundedLabel(1, this);
    m_presence->setObjectName(QStringLiteral("presenceLine"));
    m_presence->setContentsMargins(14, 5, 14, 5);
    stylePresence();
    m_presenceDivider = divider(this);
    layout->addWidget(m_presence);
    layout->addWidget(m_presenceDivider);

    m_list = new MessageListView(session, m_model, this);
    layout->addWidget(m_list, 1);
    layout->addWidget(divider(this));
    layout->addWidget(makeComposer());

    connect(session, &Session::conversationsChanged, this, &ConversationDetailView::refreshTitle);
    connect(session, &Session::presenceChanged, this, [this](const QString& id) {
        if (id == m_conversationId)
            refreshPresence();
    });
    // Signals report later changes only, so the state that already exists is read here, once the
    // widgets it goes into are there.
    refreshTitle();
    refreshPresence();
}

// The header strip's place; the conversation header goes here.
QWidget* ConversationDetailView::makeHeader()
{
    auto* header = new ConversationHeader(m_session, m_conversationId, this);
    header->setObjectName(QStringLiteral("conversationHeader"));
    return header;
}

// The suggestion strips' and composer's place, at the bottom.
QWidget* ConversationDetailView::makeComposer()
{
    return new MessageComposer(m_session, m_conversationId, this);
}

std::optional<Conversation> ConversationDetailView::conversation() const
{
    if (const Conversation* conversation = m_session->conversation(m_conversationId))
        return *conversation;
    return std::nullopt;
}

QString ConversationDetailView::title() const
{
    return m_title;
}

QString ConversationDetailView::subtitle() const
{
    return m_subtitle;
}

void ConversationDetailView::refreshTitle()
{
    const auto c = conversation();
    QString title = c ? c->visitor.name : QStringLiteral("Conversation");
    QString subtitle = c ? c->visitor.email : QString();
    // A signal that leaves both texts as they were stops here, so titleChanged means a real
    // difference.
    if (title == m_title && subtitle == m_subtitle)
        return;
    m_title = std::move(title);
    m_subtitle = std::move(subtitle);
    // A window shows one title line: the name, then the address, neither reordering the other.
    const QString name = DisplayText::isolated(m_title);
    setWindowTitle(m_subtitle.isEmpty() ? name
                                        : name + QStringLiteral(" — ") + DisplayText::isolated(m_subtitle));
    emit titleChanged();
}

void ConversationDetailView::refreshPresence()
{
    // Each name keeps its direction without reordering the words around it.
    QList<ViewerAgent> viewers = m_session->viewers().value(m_conversationId);
    // value() returned a copy, so the session's own names stay as they are.
    for (ViewerAgent& viewer : viewers)
        viewer.name = DisplayText::isolated(viewer.name);
    const auto line = presenceLine(viewers);
    m_presence->setFullText(line.value_or(QString()));
    m_presence->setVisible(line.has_value());
    m_presenceDivider->setVisible(line.has_value());
}

// The label has a palette of its own with a fixed text colour, so it has to be set again from the
// view's palette whenever that changes; changeEvent() does so.
void ConversationDetailView::stylePresence()
{
    m_presence->setFont(MessageStyle::Fonts::from(font()).system11);
    QPalette presencePalette = palette();
    presencePalette.setColor(QPalette::WindowText, MessageStyle::secondary(palette()));
    m_presence->setPalette(presencePalette);
}

void ConversationDetailView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // m_presence is null until the constructor makes it, and setting the background role there can
    // already deliver a palette change.
    if (m_presence && (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange))
        stylePresence();
}

void ConversationDetailView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_started) {
        // Set before load() starts, since each later show, such as after hiding, comes through
        // here too and must not load again.
        m_started = true;
        detached(load(this));
    }
}

void ConversationDetailView::cannedLoaded(QList<CannedResponse> canned)
{
    m_canned = std::move(canned);
    if (auto* composer = findChild<MessageComposer*>(QString(), Qt::FindDirectChildrenOnly))
        composer->setCanned(m_canned);
}

// Static, with a guarded pointer as its argument, because the view may be deleted while the
// coroutine waits; after each co_await the pointer is checked before use.
QCoro::Task<> ConversationDetailView::load(QPointer<ConversationDetailView> self)
{
    Session* session = self->m_session;
    const QString id = self->m_conversationId;
    QPointer<Session> store(session);
    auto loading = session->loadConversation(id);
    co_await loading;
    if (!self || !store)
        co_return;
    // Read only after loading, as the product id comes from it; without a conversation loaded() is
    // still emitted, so that a listener is not left waiting.
    const auto c = self->conversation();
    if (!c) {
        emit self->loaded();
        co_return;
    }
    auto cannedTask = store->loadCanned(c->productId);
    QList<CannedResponse> canned = co_await cannedTask;
    if (!self)
        co_return;
    // Stored first, so canned() is filled by the time loaded() is heard.
    self->cannedLoaded(std::move(canned));
    emit self->loaded();
}
