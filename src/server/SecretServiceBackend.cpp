// GLib names struct members `signals`: its headers must come before Qt's keyword macros.
#include <libsecret/secret.h>

#include "server/SecretServiceBackend.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Items are generic passwords: matched on service and account whatever schema wrote them.
const SecretSchema* genericSchema()
{
    // Built once on first use and kept for the whole run, so the returned pointer stays valid for
    // every caller.
    static const SecretSchema schema = [] {
        // Zeroed first: the attribute list ends at the first entry without a name, here the third.
        SecretSchema s{};
        s.name = "org.freedesktop.Secret.Generic";
        s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using GPtr = std::unique_ptr<T, GObjectUnref>;

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};

// Frees the list nodes and drops the reference held on each item, so an item taken from the list
// must not be used after it.
struct ItemListFree {
    void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};
using ItemList = std::unique_ptr<GList, ItemListFree>;

struct ValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};

// Cancels its cancellable when the timeout passes before the object is destroyed.
class Deadline {
public:
    // A watcher thread waits out the timeout. Destroying the object requests a stop, which wakes
    // the wait at once, and then joins the thread, so a quick call does not pay for the full
    // timeout.
    explicit Deadline(std::chrono::milliseconds timeout)
        : m_cancellable(g_cancellable_new()), m_watch([this, timeout](std::stop_token stop) {
              // The mutex guards no shared data; wait_for needs a lock, and the stop token does
              // the waking.
              std::mutex mutex;
              std::unique_lock lock(mutex);
              std::condition_variable_any wake;
              // The result is the predicate's value, so it is false only when the time ran out
              // with no stop requested.
              if (!wake.wait_for(lock, stop, timeout, [&stop] { return stop.stop_requested(); }))
                  g_cancellable_cancel(m_cancellable.get());
          })
    {
    }

    GCancellable* cancellable() const { return m_cancellable.get(); }

private:
    // Must stay declared before m_watch: the thread uses it from its start, and members are
    // destroyed in reverse, so the thread is joined before this is released.
    GPtr<GCancellable> m_cancellable;
    std::jthread m_watch;
};

// Needs a non-null error. The choice steers Keychain: NotAvailable, AccessDenied and
// ParameterRejected let it go on to the next keyring, while Failed ends a read. An expired
// deadline arrives as a cancelled I/O error and so falls through to Failed.
SecretStatus statusOf(const GError* error)
{
    if (error->domain == G_DBUS_ERROR) {
        switch (error->code) {
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_SERVER:
        case G_DBUS_ERROR_UNKNOWN_OBJECT:
            return SecretStatus::NotAvailable;
        case G_DBUS_ERROR_ACCESS_DENIED:
            return SecretStatus::AccessDenied;
        case G_DBUS_ERROR_INVALID_ARGS:
            return SecretStatus::ParameterRejected;
        default:
            return SecretStatus::Failed;
        }
    }
    if (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT))
        return SecretStatus::NotAvailable;
    return SecretStatus::Failed;
}

const char* aliasOf(SecretKeyring keyring)
{
    switch (keyring) {
    case SecretKeyring::Default:
        return SECRET_COLLECTION_DEFAULT;
    case SecretKeyring::Login:
        return "login";
    }
    // Reached only by a value outside the enumeration.
    return SECRET_COLLECTION_DEFAULT;
}

// The collection is set exactly when status is Success. serviceReached is false only when no
// service connection was obtained, which remove() must tell apart from a missing keyring.
struct Opened {
    GPtr<SecretCollection> collection;
    SecretStatus status;
    bool serviceReached = true;
};

// The keyring's collection, unlocked (which may prompt the user).
Opened openCollection(SecretKeyring keyring, GCancellable* cancellable)
{
    // Shared by the calls below. GLib wants it null on entry, which holds because a failed call
    // returns before the next one is made.
    GError* rawError = nullptr;
    GPtr<SecretService> service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancellable, &rawError));
    ErrorPtr error(rawError);
    if (!service) {
        // A cancelled call means the deadline passed, not that the service is absent, so it is not
        // reported as NotAvailable.
        const bool timedOut = g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED);
        return {nullptr, timedOut ? SecretStatus::Failed : SecretStatus::NotAvailable, false};
    }
    GPtr<SecretCollection> collection(secret_collection_for_alias_sync(
        service.get(), aliasOf(keyring), SECRET_COLLECTION_NONE, cancellable, &rawError));
    error.reset(rawError);
    if (error)
        return {nullptr, statusOf(error.get())};
    // Null without an error means that the alias names no collection.
    if (!collection)
        return {nullptr, SecretStatus::NotAvailable};
    if (secret_collection_get_locked(collection.get())) {
        // A one-node list on the stack that borrows the collection, so there is nothing to free.
        GList objects{collection.get(), nullptr, nullptr};
        const gint unlocked =
            secret_service_unlock_sync(service.get(), &objects, cancellable, nullptr, &rawError);
        error.reset(rawError);
        if (error)
            return {nullptr, statusOf(error.get())};
        // The call can succeed and still unlock nothing, as when the user dismisses the prompt.
        if (unlocked == 0)
            return {nullptr, SecretStatus::Failed};
    }
    return {std::move(collection), SecretStatus::Success};
}

std::unique_ptr<GHashTable, HashTableUnref> attributesOf(const SecretQuery& query)
{
    // Named variables keep the UTF-8 bytes alive during the build call, which copies them into the
    // table.
    const QByteArray service = query.service.toUtf8();
    const QByteArray account = query.account.toUtf8();
    return std::unique_ptr<GHashTable, HashTableUnref>(secret_attributes_build(
        genericSchema(), "service", service.constData(), "account", account.constData(), nullptr));
}

struct Search {
    ItemList items;
    SecretStatus status;
    bool serviceReached = true;
};

// Opens and unlocks the keyring, then searches it. Callers can test items alone: it is non-null
// only on Success, and otherwise status says why.
Search search(const SecretQuery& query, SecretSearchFlags flags, GCancellable* cancellable)
{
    Opened opened = openCollection(query.keyring, cancellable);
    if (!opened.collection)
        return {nullptr, opened.status, opened.serviceReached};
    GError* rawError = nullptr;
    ItemList items(secret_collection_search_sync(opened.collection.get(), genericSchema(),
                                                 attributesOf(query).get(), flags, cancellable, &rawError));
    ErrorPtr error(rawError);
    if (error)
        return {nullptr, statusOf(error.get())};
    // GLib represents an empty list as a null pointer, so this is a search that worked and matched
    // nothing.
    if (!items)
        return {nullptr, SecretStatus::ItemNotFound};
    return {std::move(items), SecretStatus::Success};
}

} // namespace

SecretServiceBackend::SecretServiceBackend(std::chrono::milliseconds timeout) : m_timeout(timeout) {}

SecretBackend::Lookup SecretServiceBackend::find(const SecretQuery& query)
{
    Deadline deadline(m_timeout);
    // Without SECRET_SEARCH_ALL the search yields at most one item, so the head of the list is the
    // whole result.
    Search found =
        search(query, static_cast<SecretSearchFlags>(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS),
               deadline.cancellable());
    if (!found.items)
        return {found.status, std::nullopt};
    std::unique_ptr<SecretValue, ValueUnref> value(
        secret_item_get_secret(static_cast<SecretItem*>(found.items->data)));
    if (!value)
        return {SecretStatus::Failed, std::nullopt}; // still locked: its secret could not be loaded
    // The length is taken explicitly so that zero bytes in the secret survive, and QByteArray
    // copies the data before value is released.
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    return {SecretStatus::Success, QByteArray(bytes, static_cast<qsizetype>(length))};
}

SecretStatus SecretServiceBackend::remove(const SecretQuery& query)
{
    // One deadline spans connecting, unlocking, searching and all the deletions, so the timeout
    // limits their total and not each step.
    Deadline deadline(m_timeout);
    Search found = search(query, static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK),
                          deadline.cancellable());
    // Without a service nobody can tell whether an item is left: that is no success.
    if (!found.serviceReached)
        return SecretStatus::Failed;
    if (!found.items)
        return found.status;
    for (GList* node = found.items.get(); node; node = node->next) {
        GError* rawError = nullptr;
        secret_item_delete_sync(static_cast<SecretItem*>(node->data), deadline.cancellable(), &rawError);
        // The first failure ends the loop: items already deleted stay deleted, and the later ones
        // are left untouched.
        if (ErrorPtr error(rawError); error)
            return statusOf(error.get());
    }
    return SecretStatus::Success;
}

SecretStatus SecretServiceBackend::add(const SecretQuery& query, const QByteArray& data)
{
    Deadline deadline(m_timeout);
    Opened opened = openCollection(query.keyring, deadline.cancellable());
    if (!opened.collection)
        return opened.status;
    // The size is passed along, so the data needs no terminator and may contain zero bytes.
    std::unique_ptr<SecretValue, ValueUnref> value(
        secret_value_new(data.constData(), data.size(), "text/plain"));
    // Both texts are filled in by one call, so a placeholder inside the account is not expanded:
    // account "a%2" with service "app" gives "a%2 (app)".
    const QByteArray label = QStringLiteral("%1 (%2)").arg(query.account, query.service).toUtf8();
    GError* rawError = nullptr;
    // SECRET_ITEM_CREATE_NONE would leave an older match beside the new item, which is why
    // Keychain::write calls remove() first. The temporary attribute table lives until this whole
    // statement ends.
    GPtr<SecretItem> item(secret_item_create_sync(
        opened.collection.get(), genericSchema(), attributesOf(query).get(), label.constData(), value.get(),
        SECRET_ITEM_CREATE_NONE, deadline.cancellable(), &rawError));
    ErrorPtr error(rawError);
    if (error)
        return statusOf(error.get());
    // Success is reported only with an item in hand; null without an error counts as Failed.
    return item ? SecretStatus::Success : SecretStatus::Failed;
}
