/*
 * Builds the sign-in card and runs one sign-in at a time. Edits in either field update the button
 * through canSubmit(), and submit() starts a coroutine that awaits the session's login and reports
 * back through setErrorText() and setWorking(). The view may be destroyed during that wait, so the
 * coroutine holds it through a guarded pointer.
 */
#include "app/LoginView.h"

#include "app/LoginControls.h"
#include "app/SettingsView.h"
#include "server/Detached.h"
#include "server/Logging.h"
#include "session/Session.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int cardWidth = 320;
constexpr int cardPadding = 24;

} // namespace

// The child widgets start without a parent; adding them to the layouts below gives them one, and
// with it an owner.
LoginView::LoginView(Session* session, QWidget* parent)
    : QWidget(parent), m_session(session), m_email(new LoginField(QStringLiteral("Email"))),
      m_password(new LoginField(QStringLiteral("Password"))), m_error(new QLabel), m_signIn(new SignInButton),
      m_serverSettings(new PlainButton(QStringLiteral("Server Settings"))), m_card(new QWidget)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto* card = m_card;
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    cardLayout->setSpacing(16);

    auto* title = new QLabel(QStringLiteral("Tellwick"));
    title->setFont(Theme::font(font(), 17, QFont::DemiBold));
    auto* explanation = new QLabel(QStringLiteral("Sign in with your agent account."));
    explanation->setFont(Theme::font(font(), 12));
    explanation->setForegroundRole(QPalette::PlaceholderText);

    auto* fields = new QVBoxLayout;
    fields->setSpacing(10);
    m_email->setObjectName(QStringLiteral("email"));
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    fields->addWidget(m_email);
    fields->addWidget(m_password);

    // The text comes from a failed login, so any markup in it is shown literally.
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setFont(Theme::font(font(), 10));
    QPalette errorPalette = m_error->palette();
    errorPalette.setColor(QPalette::WindowText, QColor(0xe0, 0x2b, 0x2b));
    m_error->setPalette(errorPalette);
    m_error->hide();

    m_serverSettings->setFont(Theme::font(font(), 10));

    for (QLabel* label : {title, explanation})
        label->setTextFormat(Qt::PlainText);
    cardLayout->addWidget(title);
    cardLayout->addWidget(explanation);
    cardLayout->addLayout(fields);
    cardLayout->addWidget(m_error);
    cardLayout->addWidget(m_signIn);
    cardLayout->addWidget(m_serverSettings, 0, Qt::AlignLeft);

    auto* outer = new QVBoxLayout(this);
    // Equal stretches above and below keep the card vertically centred.
    outer->addStretch(1);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch(1);

    connect(m_email, &QLineEdit::textChanged, this, &LoginView::updateButton);
    connect(m_password, &QLineEdit::textChanged, this, &LoginView::updateButton);
    // Return signs in from the password field only.
    connect(m_password, &QLineEdit::returnPressed, this, &LoginView::submit);
    connect(m_signIn, &QAbstractButton::clicked, this, &LoginView::submit);
    connect(m_serverSettings, &QAbstractButton::clicked, this, &LoginView::openSettings);
    // Both fields start empty, so the button starts disabled.
    updateButton();
}

void LoginView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // At most 320 wide inside its padding, narrower when the window is.
    m_card->setFixedWidth(std::min(cardWidth + 2 * cardPadding, width()));
}

QString LoginView::email() const
{
    return m_email->text();
}

QString LoginView::password() const
{
    return m_password->text();
}

bool LoginView::canSubmit() const
{
    return !m_isWorking && !email().isEmpty() && !password().isEmpty();
}

void LoginView::updateButton()
{
    m_signIn->setEnabled(canSubmit());
}

void LoginView::submit()
{
    // Return in the password field arrives here whatever the button's state, so the condition is
    // checked again.
    if (!canSubmit())
        return;
    // Set before the login starts, so a second Return during the wait is turned away by
    // canSubmit().
    setWorking(true);
    setErrorText(std::nullopt);
    detached(signIn(this, m_session, email(), password()));
}

// Static, with the texts taken by value: after the wait it must not rely on the view or its fields
// still existing.
QCoro::Task<> LoginView::signIn(QPointer<LoginView> self, Session* session, QString email, QString password)
{
    qCInfo(lcApp) << "signing in";
    const std::expected<void, APIError> result =
        co_await session->login(std::move(email), std::move(password));
    // A successful sign-in replaces this screen while the call still runs.
    if (!self)
        co_return;
    // The error is set before the working state ends, so listeners to workingChanged(false)
    // already find it in errorText().
    if (!result)
        self->setErrorText(result.error().message);
    self->setWorking(false);
}

void LoginView::setErrorText(std::optional<QString> text)
{
    // No value hides the line, so the card closes up around it.
    m_errorText = std::move(text);
    m_error->setText(m_errorText.value_or(QString()));
    m_error->setVisible(m_errorText.has_value());
}

void LoginView::setWorking(bool working)
{
    // Must change before updateButton(), which reads it through canSubmit(). The signal goes out
    // last, when the button already matches the new state.
    m_isWorking = working;
    m_signIn->setWorking(working);
    updateButton();
    emit workingChanged(working);
}

void LoginView::openSettings()
{
    // The pointer clears itself when the sheet is destroyed; until then further clicks do nothing.
    if (m_settings)
        return;
    m_settings = new SettingsView(m_session, this);
    m_settings->open();
}
