/*
 * Fills a Store with one of two data sets: seedFixture() uses fixed times, so repeated runs build
 * the same records, and seedDemo() counts its times back from the moment it runs. Both put
 * products and agents first, then each conversation followed by its messages, and canned replies
 * last. thread() and imageAttachment() write into the store themselves, while the other helpers
 * just return values. Records refer to each other by plain id strings, so an id must be spelled
 * the same wherever it is used.
 */
#include "devserver/Seed.h"

#include "devserver/Store.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QPainter>

namespace {

// A 1x1 PNG, so image attachments of the seeds have something to show.
const QByteArray tinyPng = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=");

// Name and email are written even when empty, so an anonymous visitor has both keys with empty
// text. An empty meta, by contrast, leaves its key out.
QJsonObject visitor(const QString& name, const QString& email, const QJsonObject& meta = {})
{
    QJsonObject v{{QStringLiteral("name"), name}, {QStringLiteral("email"), email}};
    if (!meta.isEmpty())
        v.insert(QStringLiteral("meta"), meta);
    return v;
}

// Page visits are dated back from `at`, oldest first: with `at` at 10:00 they read 09:55 and
// 09:59. Only the parameters vary between visitors; browser, language, screen, time zone and the
// rest are the same for each one built here.
QJsonObject richMeta(const QString& url, const QString& city, const QString& country, const QString& code,
                     const QDateTime& at, const QJsonObject& data)
{
    return {{QStringLiteral("url"), url},
            {QStringLiteral("referrer"), QStringLiteral("https://www.search.example/?q=help")},
            {QStringLiteral("userAgent"),
             QStringLiteral(
                 "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_4) AppleWebKit/605.1.15 (KHTML, like Gecko) "
                 "Version/17.4 Safari/605.1.15")},
            {QStringLiteral("ip"), QStringLiteral("203.0.113.24")},
            {QStringLiteral("geo"), QJsonObject{{QStringLiteral("city"), city},
                                                {QStringLiteral("region"), city + QStringLiteral(" Region")},
                                                {QStringLiteral("country"), country},
                                                {QStringLiteral("countryCode"), code},
                                                {QStringLiteral("timezone"), QStringLiteral("Europe/Berlin")},
                                                {QStringLiteral("org"), QStringLiteral("Example Telecom")}}},
            {QStringLiteral("language"), QStringLiteral("en-GB")},
            {QStringLiteral("screen"), QStringLiteral("1512x982")},
            {QStringLiteral("timezoneOffset"), -120},
            {QStringLiteral("pages"),
             QJsonArray{QJsonObject{{QStringLiteral("url"), url + QStringLiteral("/pricing")},
                                    {QStringLiteral("title"), QStringLiteral("Pricing")},
                                    {QStringLiteral("at"), isoTime(at.addSecs(-300))}},
                        QJsonObject{{QStringLiteral("url"), url},
                                    {QStringLiteral("title"), QStringLiteral("Help centre")},
                                    {QStringLiteral("at"), isoTime(at.addSecs(-60))}}}},
            {QStringLiteral("data"), data}};
}

QJsonObject conversation(const QString& id, const QString& productId, const QJsonObject& visitor,
                         const QString& status, const QDateTime& createdAt, const QJsonObject& extra = {})
{
    QJsonObject c{{QStringLiteral("_id"), id},
                  {QStringLiteral("productId"), productId},
                  {QStringLiteral("visitor"), visitor},
                  {QStringLiteral("status"), status},
                  {QStringLiteral("visitorUnread"), 0},
                  {QStringLiteral("agentUnread"), 0},
                  {QStringLiteral("createdAt"), isoTime(createdAt)}};
    // Goes in last, so an entry of extra replaces a default with the same key: agentUnread 2
    // overwrites the 0 above. Keys without a default are added, which means an unassigned
    // conversation has no assigneeId key at all, not an empty one.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        c.insert(it.key(), it.value());
    return c;
}

// One message of a seeded thread. The brace lists below fill it by position, and sender, agentId
// and body are all QString, so swapping two of them would still compile. An agentId of {} means
// that no agent wrote the message.
struct Line {
    QString sender; // "visitor", "agent", "note", "system"
    QString agentId;
    QString body;
    int minutes; // after the conversation started
    QJsonObject extra = {};
};

// Appends the lines in list order with ids counted from 1, so conv-open gets conv-open-m1 and
// conv-open-m2. A line inserted in the middle therefore shifts the ids of those after it. Times
// are neither sorted nor checked, so the caller has to keep the minutes ascending.
void thread(Store& store, const QString& conversationId, const QDateTime& start, const QList<Line>& lines)
{
    int n = 0;
    for (const Line& line : lines) {
        QJsonObject m{{QStringLiteral("_id"), QStringLiteral("%1-m%2").arg(conversationId).arg(++n)},
                      {QStringLiteral("conversationId"), conversationId},
                      {QStringLiteral("sender"), line.sender},
                      {QStringLiteral("via"), QStringLiteral("chat")},
                      {QStringLiteral("body"), line.body},
                      {QStringLiteral("createdAt"), isoTime(start.addSecs(line.minutes * 60))}};
        if (!line.agentId.isEmpty())
            m.insert(QStringLiteral("agentId"), line.agentId);
        // Runs after the defaults so that a line can replace them: a "via" of "email" takes the
        // place of "chat". Mentions and attachments are added the same way.
        for (auto it = line.extra.begin(); it != line.extra.end(); ++it)
            m.insert(it.key(), it.value());
        store.appendMessage(m);
    }
}

// Stores the bytes under fileId and returns the record that points to them. The seeds call it
// while building the arguments of thread(), so the file is in the store before the first message
// of that thread is appended.
QJsonObject imageAttachment(Store& store, const QString& fileId, const QString& name,
                            const QByteArray& mime = "image/png", const QByteArray& data = tinyPng)
{
    store.files.insert(fileId, {name, mime, data});
    // The url joins id and name without escaping, as in /files/file-fixture/screenshot.png, so the
    // name must be fit for a path as it stands. The size is taken from the stored bytes
    // themselves; the kind is "image" whatever mime is passed.
    return {{QStringLiteral("fileId"), fileId},
            {QStringLiteral("name"), name},
            {QStringLiteral("mime"), QString::fromLatin1(mime)},
            {QStringLiteral("size"), qint64(data.size())},
            {QStringLiteral("kind"), QStringLiteral("image")},
            {QStringLiteral("url"), QStringLiteral("/files/%1/%2").arg(fileId, name)}};
}

// A photo at a recent phone's default size, 5712 by 4284: a few hundred KB as JPEG, about
// 98 MB of pixels at full size. Made once per process.
const QByteArray& phonePhoto()
{
    // The lambda runs on the first call only, and later calls return the same bytes. At four bytes
    // a pixel the image takes 97,880,832 bytes while it is drawn; that memory is freed when the
    // lambda returns, and only the JPEG stays.
    static const QByteArray jpeg = [] {
        QImage image(5712, 4284, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient sky(0, 0, 0, image.height());
        sky.setColorAt(0, QColor(0x7d, 0xb4, 0xe6));
        sky.setColorAt(0.55, QColor(0xe8, 0xd8, 0xb0));
        sky.setColorAt(1, QColor(0x3a, 0x5a, 0x2e));
        // Has to cover the whole image, because QImage leaves the pixels of a new image
        // uninitialised. The gradient runs from top to bottom, with its middle colour at 55
        // percent of the height, about row 2356.
        painter.fillRect(image.rect(), sky);
        painter.setBrush(QColor(0x2f, 0x6b, 0x3a));
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRect(1700, 1300, 2300, 2600), 400, 400); // the jacket
        // Drawing ends before save() reads the pixels. The buffer then writes straight into bytes,
        // at JPEG quality 70 out of 100.
        painter.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 70);
        return bytes;
    }();
    return jpeg;
}

// What a visitor pastes from a failing job: a long log, and in it one unbroken token.
QString pastedLog(const QDateTime& start)
{
    QString log = QStringLiteral("Here is the log from the export job:\n");
    // Each figure is computed from i, so the same start gives the same text. Line i is stamped i
    // times 731 ms after the start, which puts the last one, i = 2399, a little over 29 minutes
    // later. Chunk numbers are i + 1 and end at the 2400 named in the text, so that total must
    // follow the loop bound. Rows fall from 50000 to 14000 and start over every ten lines.
    for (int i = 0; i < 2400; ++i)
        log += QStringLiteral("%1 WARN  [export-worker-%2] chunk %3/2400 took %4 ms, retrying with a smaller "
                              "page (rows=%5, backoff=%6 ms)\n")
                   .arg(start.addMSecs(qint64(i) * 731).toString(Qt::ISODateWithMs))
                   .arg(i % 8)
                   .arg(i + 1)
                   .arg(29000 + (i * 37) % 4000)
                   .arg(50000 - (i % 10) * 4000)
                   .arg(250 * (1 + i % 4));
    log += QStringLiteral("ERROR export aborted: upstream timeout; trace=");
    // 600 copies of a 23-character piece make 13,800 characters without a space or line break, so
    // a view that wraps only between words finds no place to break.
    for (int i = 0; i < 600; ++i)
        log += QStringLiteral("eyJzcGFuIjoiZXhwb3J0In0");
    return log;
}

// The public key is derived from the slug: acme-shop gives pk_acme-shop. Slugs must therefore
// differ between products, or their keys would be equal, and renaming a slug changes the key too.
QJsonObject product(const QString& id, const QString& name, const QString& slug, const QString& accent,
                    const QDateTime& createdAt)
{
    return {{QStringLiteral("_id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("slug"), slug},
            {QStringLiteral("publicKey"), QStringLiteral("pk_%1").arg(slug)},
            {QStringLiteral("widget"),
             QJsonObject{{QStringLiteral("title"), name},
                         {QStringLiteral("accentColor"), accent},
                         {QStringLiteral("position"), QStringLiteral("right")},
                         {QStringLiteral("greeting"),
                          QJsonObject{{QStringLiteral("enabled"), true},
                                      {QStringLiteral("delaySeconds"), 5},
                                      {QStringLiteral("text"), QStringLiteral("Hi! How can we help?")}}}}},
            {QStringLiteral("createdAt"), isoTime(createdAt)}};
}

QJsonObject canned(const QString& id, const QString& productId, const QString& shortcut, const QString& body,
                   const QDateTime& createdAt)
{
    QJsonObject c{{QStringLiteral("_id"), id},
                  {QStringLiteral("shortcut"), shortcut},
                  {QStringLiteral("body"), body},
                  {QStringLiteral("createdAt"), isoTime(createdAt)}};
    // A reply without a product leaves the key out instead of storing empty text, so code that
    // reads it has to test for a missing productId.
    if (!productId.isEmpty())
        c.insert(QStringLiteral("productId"), productId);
    return c;
}

// Fills DevAgent by position. The first five values are all strings, so reordering the struct's
// members would still compile and could put a password where the role belongs. The last member
// starts as an empty list for each seeded agent.
DevAgent agent(const QString& id, const QString& name, const QString& email, const QString& password,
               const QString& role, const QStringList& products, const QString& notifyMode)
{
    return {id, name, email, password, role, products, notifyMode, QStringList()};
}

} // namespace

void seedFixture(Store& store)
{
    // Fixed times, so tests can compare what they read.
    const QDateTime t0(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
    const QString a = QStringLiteral("prod-a");
    const QString b = QStringLiteral("prod-b");
    const QString admin = QStringLiteral("agent-admin");
    const QString bo = QStringLiteral("agent-bo");

    store.putProduct(product(a, QStringLiteral("Acme Shop"), QStringLiteral("acme-shop"),
                             QStringLiteral("#c2410c"), t0.addDays(-30)));
    // Written out without product(), so this record has no publicKey, widget or createdAt. The
    // fixture thus holds one product with few fields beside a complete one.
    store.putProduct({{QStringLiteral("_id"), b},
                      {QStringLiteral("name"), QStringLiteral("Beta Docs")},
                      {QStringLiteral("slug"), QStringLiteral("beta-docs")}});
    // Both agents have both products and differ in role and notifyMode, so a difference in what
    // they get cannot come from their product lists.
    store.putAgent(agent(admin, QStringLiteral("Ada Park"), QStringLiteral("ada@example.com"),
                         QStringLiteral("admin-pass"), QStringLiteral("admin"), {a, b},
                         QStringLiteral("all")));
    store.putAgent(agent(bo, QStringLiteral("Bo Chen"), QStringLiteral("bo@example.com"),
                         QStringLiteral("agent-pass"), QStringLiteral("agent"), {a, b},
                         QStringLiteral("mine")));

    // Used for conv-open in one product and conv-other in the other, so both conversations carry
    // the same visitor, down to the email. The custom data mixes a text, a number and a boolean.
    const QJsonObject carla =
        visitor(QStringLiteral("Carla Diaz"), QStringLiteral("carla@example.com"),
                richMeta(QStringLiteral("https://shop.example.com/help"), QStringLiteral("Berlin"),
                         QStringLiteral("Germany"), QStringLiteral("DE"), t0,
                         {{QStringLiteral("plan"), QStringLiteral("pro")},
                          {QStringLiteral("seats"), 5},
                          {QStringLiteral("trial"), false}}));

    // Starts at 10:00 without an assignee. The agentUnread of 2 is set by hand to fit the two
    // visitor lines below, written at 10:01 and 10:05; a line added there calls for a new count
    // here.
    store.putConversation(conversation(QStringLiteral("conv-open"), a, carla, QStringLiteral("open"), t0,
                                       {{QStringLiteral("agentUnread"), 2}}));
    thread(store, QStringLiteral("conv-open"), t0,
           {{QStringLiteral("visitor"), {}, QStringLiteral("Hi, my order #1042 has not arrived"), 1},
            {QStringLiteral("visitor"), {}, QStringLiteral("Can you check the tracking number?"), 5}});

    // Two time bases meet here: assignedAt and visitorLastReadAt count from t0, the minutes of the
    // thread from the conversation's own start at 10:07. So it is assigned at 10:10, answered at
    // 10:12 and last read by the visitor at 10:20, after the answer.
    store.putConversation(
        conversation(QStringLiteral("conv-mine"), a,
                     visitor(QStringLiteral("Dan Eriksen"), QStringLiteral("dan@example.com"),
                             {{QStringLiteral("url"), QStringLiteral("https://shop.example.com/students")}}),
                     QStringLiteral("open"), t0.addSecs(7 * 60),
                     {{QStringLiteral("assigneeId"), bo},
                      {QStringLiteral("assignedAt"), isoTime(t0.addSecs(10 * 60))},
                      {QStringLiteral("visitorLastReadAt"), isoTime(t0.addSecs(20 * 60))}}));
    // The start is passed again because thread() does not look up the conversation's createdAt;
    // the two offsets must stay equal. The mention counts through the agent id in "mentions",
    // while the name in the body is plain text.
    thread(store, QStringLiteral("conv-mine"), t0.addSecs(7 * 60),
           {{QStringLiteral("visitor"), {}, QStringLiteral("Is there a discount for students?"), 1},
            {QStringLiteral("agent"), bo, QStringLiteral("Yes, 20% with a valid student ID."), 5},
            {QStringLiteral("note"),
             bo,
             QStringLiteral("@Ada Park can we confirm the student discount?"),
             6,
             {{QStringLiteral("mentions"), QJsonArray{admin}}}}});

    // Lies a day before the rest, and the agent answers an hour after the question. The first
    // message came by email and the answer keeps the default "chat", so one thread holds both
    // kinds.
    store.putConversation(
        conversation(QStringLiteral("conv-closed"), b,
                     visitor(QStringLiteral("Eve Fontaine"), QStringLiteral("eve@example.com")),
                     QStringLiteral("closed"), t0.addDays(-1),
                     {{QStringLiteral("assigneeId"), admin},
                      {QStringLiteral("assignedAt"), isoTime(t0.addDays(-1))},
                      {QStringLiteral("rating"),
                       QJsonObject{{QStringLiteral("score"), 5},
                                   {QStringLiteral("comment"), QStringLiteral("Quick and helpful")}}}}));
    thread(
        store, QStringLiteral("conv-closed"), t0.addDays(-1),
        {{QStringLiteral("visitor"),
          {},
          QStringLiteral("How do I export my data?"),
          0,
          {{QStringLiteral("via"), QStringLiteral("email")}}},
         {QStringLiteral("agent"), admin, QStringLiteral("Open Settings, then Export, and pick CSV."), 60}});

    // The snooze ends decades ahead, so it is still running whenever the tests are, although the
    // other times lie in the past. This visitor's email is empty text, not a missing key.
    store.putConversation(
        conversation(QStringLiteral("conv-snoozed"), a, visitor(QStringLiteral("Finn Gray"), QString()),
                     QStringLiteral("open"), t0.addSecs(-2 * 3600),
                     {{QStringLiteral("snoozedUntil"), QStringLiteral("2099-01-01T00:00:00.000Z")}}));
    thread(store, QStringLiteral("conv-snoozed"), t0.addSecs(-2 * 3600),
           {{QStringLiteral("visitor"), {}, QStringLiteral("I will get back to you next week"), 0}});

    // Starts at 10:15 and is assigned a minute later. The second message below has an empty body
    // and only an attachment, so code that shows messages cannot count on a text.
    store.putConversation(conversation(QStringLiteral("conv-other"), b, carla, QStringLiteral("open"),
                                       t0.addSecs(15 * 60),
                                       {{QStringLiteral("assigneeId"), bo},
                                        {QStringLiteral("assignedAt"), isoTime(t0.addSecs(16 * 60))},
                                        {QStringLiteral("agentUnread"), 1}}));
    thread(store, QStringLiteral("conv-other"), t0.addSecs(15 * 60),
           {{QStringLiteral("visitor"), {}, QStringLiteral("Also, the docs search is broken"), 5},
            {QStringLiteral("visitor"),
             {},
             QString(),
             6,
             {{QStringLiteral("attachment"),
               imageAttachment(store, QStringLiteral("file-fixture"), QStringLiteral("screenshot.png"))}}}});

    // The first reply belongs to no product and the other two to one product each, so a lookup by
    // product has entries to include and one to leave out.
    store.putCanned(canned(QStringLiteral("canned-thanks"), {}, QStringLiteral("thanks"),
                           QStringLiteral("Thanks for reaching out! We will get back to you shortly."),
                           t0.addDays(-10)));
    store.putCanned(canned(QStringLiteral("canned-shipping"), a, QStringLiteral("shipping"),
                           QStringLiteral("Orders ship within two business days."), t0.addDays(-9)));
    store.putCanned(canned(QStringLiteral("canned-docs"), b, QStringLiteral("docs"),
                           QStringLiteral("The documentation lives at https://docs.example.com."),
                           t0.addDays(-8)));
}

// The order is a contract with seedDemo(), which reads entries 0, 1 and 2 by position for its
// three agents. Swapping two pairs would give one agent the login of another, and a shorter list
// would be read past its end.
QList<QPair<QString, QString>> demoLogins()
{
    return {{QStringLiteral("maya@demo.test"), QStringLiteral("demo-admin")},
            {QStringLiteral("leo@demo.test"), QStringLiteral("demo-agent")},
            {QStringLiteral("sara@demo.test"), QStringLiteral("demo-agent")}};
}

void seedDemo(Store& store)
{
    // Read once, so that all demo times are offsets from a single instant and keep their exact
    // distances however long the seeding takes.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Widens to qint64 before multiplying, so the seconds cannot overflow an int. ago(60 * 24 *
    // 90) is 129,600 minutes, or 7,776,000 seconds: ninety days.
    const auto ago = [&](int minutes) { return now.addSecs(-60 * qint64(minutes)); };
    const QString shop = QStringLiteral("demo-northwind");
    const QString analytics = QStringLiteral("demo-lumen");
    const QString docs = QStringLiteral("demo-harbor");
    const QString maya = QStringLiteral("demo-maya");
    const QString leo = QStringLiteral("demo-leo");
    const QString sara = QStringLiteral("demo-sara");

    store.putProduct(product(shop, QStringLiteral("Northwind Store"), QStringLiteral("northwind"),
                             QStringLiteral("#c2410c"), ago(60 * 24 * 90)));
    store.putProduct(product(analytics, QStringLiteral("Lumen Analytics"), QStringLiteral("lumen"),
                             QStringLiteral("#2563eb"), ago(60 * 24 * 60)));
    store.putProduct(product(docs, QStringLiteral("Harbor Docs"), QStringLiteral("harbor"),
                             QStringLiteral("#059669"), ago(60 * 24 * 30)));

    const auto logins = demoLogins();
    // The admin has all three products, the second agent the shop and analytics, the third the
    // docs alone. Each product thus has two agents, and the three notify modes used in the seeds
    // all occur.
    store.putAgent(agent(maya, QStringLiteral("Maya Singh"), logins[0].first, logins[0].second,
                         QStringLiteral("admin"), {shop, analytics, docs}, QStringLiteral("all")));
    store.putAgent(agent(leo, QStringLiteral("Leo Martin"), logins[1].first, logins[1].second,
                         QStringLiteral("agent"), {shop, analytics}, QStringLiteral("mine")));
    store.putAgent(agent(sara, QStringLiteral("Sara Kim"), logins[2].first, logins[2].second,
                         QStringLiteral("agent"), {docs}, QStringLiteral("mentions")));

    // Passes now as the base time, so the page visits lie five and one minutes before seeding,
    // however old the conversation is. For one that began 95 minutes ago they are later than its
    // first message.
    const auto rich = [&](const QString& url, const QString& city, const QString& country,
                          const QString& code,
                          const QJsonObject& data) { return richMeta(url, city, country, code, now, data); };

    // open, unassigned, unread, rich visitor context
    store.putConversation(
        conversation(QStringLiteral("demo-c1"), shop,
                     visitor(QStringLiteral("Priya Raman"), QStringLiteral("priya@customer.test"),
                             rich(QStringLiteral("https://northwind.example/orders"), QStringLiteral("Leeds"),
                                  QStringLiteral("United Kingdom"), QStringLiteral("GB"),
                                  {{QStringLiteral("customerId"), QStringLiteral("C-20931")},
                                   {QStringLiteral("plan"), QStringLiteral("Plus")},
                                   {QStringLiteral("orders"), 14},
                                   {QStringLiteral("vip"), true}})),
                     QStringLiteral("open"), ago(14), {{QStringLiteral("agentUnread"), 2}}));
    // The two lines fall 14 and 12 minutes before seeding and account for the agentUnread of 2 set
    // above.
    thread(store, QStringLiteral("demo-c1"), ago(14),
           {{QStringLiteral("visitor"),
             {},
             QStringLiteral("Hello! My parcel says delivered but nothing is here."),
             0},
            {QStringLiteral("visitor"), {}, QStringLiteral("Order number is NW-88412."), 2}});

    // open, assigned to Leo, with a note that mentions Maya
    store.putConversation(
        conversation(QStringLiteral("demo-c2"), shop,
                     visitor(QStringLiteral("Tom Becker"), QStringLiteral("tom@customer.test"),
                             rich(QStringLiteral("https://northwind.example/returns"),
                                  QStringLiteral("Munich"), QStringLiteral("Germany"), QStringLiteral("DE"),
                                  {{QStringLiteral("customerId"), QStringLiteral("C-11803")}})),
                     QStringLiteral("open"), ago(95),
                     {{QStringLiteral("assigneeId"), leo},
                      {QStringLiteral("assignedAt"), isoTime(ago(90))},
                      {QStringLiteral("visitorLastReadAt"), isoTime(ago(70))}}));
    // Counted from 95 minutes ago, the lines fall 95, 90, 89 and 70 minutes before seeding. The
    // last answer, at minute 25, therefore has the same time as visitorLastReadAt, 70 minutes ago.
    // Moving either one alone changes whether that answer counts as read.
    thread(store, QStringLiteral("demo-c2"), ago(95),
           {{QStringLiteral("visitor"), {}, QStringLiteral("Can I return shoes I already wore once?"), 0},
            {QStringLiteral("agent"), leo,
             QStringLiteral("Hi Tom! Returns are fine within 30 days if they are clean."), 5},
            {QStringLiteral("note"),
             leo,
             QStringLiteral("@Maya Singh is a worn pair still OK under the new policy?"),
             6,
             {{QStringLiteral("mentions"), QJsonArray{maya}}}},
            {QStringLiteral("agent"), leo,
             QStringLiteral("I will confirm with the team and come back to you."), 25}});

    // open, assigned to Maya, arrived by e-mail
    store.putConversation(
        conversation(QStringLiteral("demo-c3"), analytics,
                     visitor(QStringLiteral("Grace Okafor"), QStringLiteral("grace@bigco.test")),
                     QStringLiteral("open"), ago(60 * 5),
                     {{QStringLiteral("assigneeId"), maya},
                      {QStringLiteral("assignedAt"), isoTime(ago(60 * 4))},
                      {QStringLiteral("agentUnread"), 1}}));
    // Arrival by e-mail is recorded on each message and not on the conversation, so a line without
    // this "via" would fall back to "chat". The long log comes one minute before a short line, so
    // it is not the last message of the thread.
    thread(store, QStringLiteral("demo-c3"), ago(60 * 5),
           {{QStringLiteral("visitor"),
             {},
             QStringLiteral("Our dashboard export to CSV times out for large ranges."),
             0,
             {{QStringLiteral("via"), QStringLiteral("email")}}},
            {QStringLiteral("agent"),
             maya,
             QStringLiteral("Thanks Grace, which date range are you using?"),
             30,
             {{QStringLiteral("via"), QStringLiteral("email")}}},
            {QStringLiteral("visitor"),
             {},
             pastedLog(ago(60 * 2)),
             199,
             {{QStringLiteral("via"), QStringLiteral("email")}}},
            {QStringLiteral("visitor"),
             {},
             QStringLiteral("Jan 1 to Jun 30, about 4 million rows."),
             200,
             {{QStringLiteral("via"), QStringLiteral("email")}}}});

    // open, snoozed for two more hours
    store.putConversation(
        conversation(QStringLiteral("demo-c4"), analytics,
                     visitor(QStringLiteral("Jonas Weber"), QStringLiteral("jonas@startup.test")),
                     QStringLiteral("open"), ago(60 * 26),
                     {{QStringLiteral("assigneeId"), leo},
                      {QStringLiteral("snoozedUntil"), isoTime(now.addSecs(2 * 3600))}}));
    // The thread began 26 hours ago, but the snooze above runs until two hours after seeding. On a
    // server left running longer than that, the snooze lapses and is over, as it is for demo-c5
    // from the start.
    thread(store, QStringLiteral("demo-c4"), ago(60 * 26),
           {{QStringLiteral("visitor"), {}, QStringLiteral("Could you call me back after lunch?"), 0},
            {QStringLiteral("agent"), leo, QStringLiteral("Sure, I will check in this afternoon."), 3}});

    // open, snooze already over
    store.putConversation(conversation(
        QStringLiteral("demo-c5"), shop,
        visitor(QStringLiteral("Lena Novak"), QStringLiteral("lena@customer.test")), QStringLiteral("open"),
        ago(60 * 30),
        {{QStringLiteral("snoozedUntil"), isoTime(ago(30))}, {QStringLiteral("agentUnread"), 1}}));
    // This conversation keeps its snoozedUntil although that time passed 30 minutes ago. Having
    // the key is thus not enough to count as snoozed; its time has to be compared with the clock.
    thread(
        store, QStringLiteral("demo-c5"), ago(60 * 30),
        {{QStringLiteral("visitor"), {}, QStringLiteral("Any news on the restock of the green jacket?"), 0}});

    // open, anonymous visitor with a screenshot
    store.putConversation(
        conversation(QStringLiteral("demo-c6"), docs,
                     visitor(QString(), QString(),
                             {{QStringLiteral("url"), QStringLiteral("https://harbor.example/docs/install")},
                              {QStringLiteral("language"), QStringLiteral("fr-FR")}}),
                     QStringLiteral("open"), ago(3), {{QStringLiteral("agentUnread"), 2}}));
    // The attachment takes the default mime and bytes, so error.png is the 1x1 PNG. The lines fall
    // three and two minutes before seeding, and the second has no text.
    thread(store, QStringLiteral("demo-c6"), ago(3),
           {{QStringLiteral("visitor"), {}, QStringLiteral("The install script fails on step 3"), 0},
            {QStringLiteral("visitor"),
             {},
             QString(),
             1,
             {{QStringLiteral("attachment"),
               imageAttachment(store, QStringLiteral("demo-file-1"), QStringLiteral("error.png"))}}}});

    // closed, rated
    store.putConversation(
        conversation(QStringLiteral("demo-c7"), shop,
                     visitor(QStringLiteral("Priya Raman"), QStringLiteral("priya@customer.test")),
                     QStringLiteral("closed"), ago(60 * 24 * 6),
                     {{QStringLiteral("assigneeId"), leo},
                      {QStringLiteral("rating"),
                       QJsonObject{{QStringLiteral("score"), 5},
                                   {QStringLiteral("comment"), QStringLiteral("Super fast, thank you!")}}}}));
    // The system line passes no agent, so thread() writes no agentId for it. It is an ordinary
    // message: the conversation is closed by its status above, not by this line.
    thread(
        store, QStringLiteral("demo-c7"), ago(60 * 24 * 6),
        {{QStringLiteral("visitor"), {}, QStringLiteral("Can I change the delivery address of my order?"), 0},
         {QStringLiteral("agent"), leo, QStringLiteral("Done, the new address is on the order."), 4},
         {QStringLiteral("system"), {}, QStringLiteral("Conversation closed"), 10}});

    // closed, low rating, no assignee
    store.putConversation(conversation(
        QStringLiteral("demo-c8"), docs,
        visitor(QStringLiteral("Omar Haddad"), QStringLiteral("omar@uni.test")), QStringLiteral("closed"),
        ago(60 * 24 * 12), {{QStringLiteral("rating"), QJsonObject{{QStringLiteral("score"), 2}}}}));
    // An agent answers two hours later although the conversation names no assignee: agentId
    // belongs to the message and is independent of assigneeId. The rating above has a score and no
    // comment key, so a comment must be treated as optional.
    thread(store, QStringLiteral("demo-c8"), ago(60 * 24 * 12),
           {{QStringLiteral("visitor"), {}, QStringLiteral("Is there an offline copy of the docs?"), 0},
            {QStringLiteral("agent"), sara, QStringLiteral("Not yet, but it is on our roadmap."), 120}});

    // open, a visitor on a phone who browsed a long way before writing
    {
        QJsonArray journey;
        // One path occurs twice, so a visit cannot be identified by its url alone. The entries
        // built from this list have no title, unlike those from richMeta().
        const QStringList paths{"/",
                                "/jackets",
                                "/jackets/green",
                                "/sizes",
                                "/jackets/green",
                                "/delivery",
                                "/returns",
                                "/cart",
                                "/checkout",
                                "/checkout/payment",
                                "/help/restock"};
        // Visits are three minutes apart: i = 0 falls 40 minutes ago and i = 10 falls 10 minutes
        // ago, before the conversation starts 5 minutes ago. One more path would still fit, at 7
        // minutes; a thirteenth would land at 4, after the start.
        for (int i = 0; i < paths.size(); ++i)
            journey.append(
                QJsonObject{{QStringLiteral("url"), QStringLiteral("https://northwind.example") + paths[i]},
                            {QStringLiteral("at"), isoTime(ago(40 - 3 * i))}});
        // Built without richMeta(), so the referrer, region, org and timezoneOffset keys are
        // absent and the country code is in lower case. Code that reads meta has to accept both
        // shapes.
        const QJsonObject meta{
            {QStringLiteral("url"), QStringLiteral("https://northwind.example/help/restock")},
            {QStringLiteral("userAgent"),
             QStringLiteral("Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X) AppleWebKit/605.1.15 "
                            "(KHTML, like Gecko) FxiOS/125.0 Mobile/15E148 Safari/605.1.15")},
            {QStringLiteral("ip"), QStringLiteral("198.51.100.61")},
            {QStringLiteral("geo"),
             QJsonObject{{QStringLiteral("city"), QStringLiteral("Porto")},
                         {QStringLiteral("country"), QStringLiteral("Portugal")},
                         {QStringLiteral("countryCode"), QStringLiteral("pt")},
                         {QStringLiteral("timezone"), QStringLiteral("Europe/Lisbon")}}},
            {QStringLiteral("language"), QStringLiteral("pt-PT")},
            {QStringLiteral("screen"), QStringLiteral("390x844")},
            {QStringLiteral("pages"), journey},
            {QStringLiteral("data"),
             QJsonObject{{QStringLiteral("account"), QStringLiteral("https://crm.northwind.example/c/7731")},
                         {QStringLiteral("tier"), QStringLiteral("Gold")}}}};
        store.putConversation(
            conversation(QStringLiteral("demo-c9"), shop,
                         visitor(QStringLiteral("Rui Costa"), QStringLiteral("rui@customer.test"), meta),
                         QStringLiteral("open"), ago(5)));
        // Both lines are at minute 0 and get the same createdAt, so only the order of appending
        // and the id endings m1 and m2 put the photo before the question. A sort by time must keep
        // equal entries in order. The first call of phonePhoto() happens here, which adds drawing
        // and encoding the picture to the seeding time.
        thread(
            store, QStringLiteral("demo-c9"), ago(5),
            {{QStringLiteral("visitor"),
              {},
              QString(),
              0,
              {{QStringLiteral("attachment"),
                imageAttachment(store, QStringLiteral("demo-photo"), QStringLiteral("IMG_4821.jpg"),
                                "image/jpeg", phonePhoto())}}},
             {QStringLiteral("visitor"), {}, QStringLiteral("When will the green jacket be back in M?"), 0}});
    }

    // Two replies belong to no product, and the three after them to one product each, so each demo
    // product has exactly one reply of its own.
    store.putCanned(canned(QStringLiteral("demo-k1"), {}, QStringLiteral("hi"),
                           QStringLiteral("Hi there! Thanks for getting in touch."), ago(60 * 24 * 40)));
    store.putCanned(canned(QStringLiteral("demo-k2"), {}, QStringLiteral("bye"),
                           QStringLiteral("Glad I could help. Have a great day!"), ago(60 * 24 * 40)));
    store.putCanned(
        canned(QStringLiteral("demo-k3"), shop, QStringLiteral("returns"),
               QStringLiteral("You can return any item within 30 days at returns.northwind.example."),
               ago(60 * 24 * 20)));
    store.putCanned(
        canned(QStringLiteral("demo-k4"), analytics, QStringLiteral("export"),
               QStringLiteral("Large exports run in the background; you will get an e-mail with the file."),
               ago(60 * 24 * 10)));
    store.putCanned(canned(QStringLiteral("demo-k5"), docs, QStringLiteral("install"),
                           QStringLiteral("Please run the installer with --verbose and send us the log."),
                           ago(60 * 24 * 5)));
}
