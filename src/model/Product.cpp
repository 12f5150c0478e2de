/*
 * Compares, hashes, reads and writes products together with their widget settings and greeting.
 * The three types nest, product to widget to greeting, and each level has its own field tuple,
 * reader and writer, so that a change to one level stays within its own functions. Equality and
 * hashing share the tuples. The JSON keys appear once in a type's reader and once in its writer,
 * and both have to change together.
 */
#include "model/Product.h"

#include "model/Equality.h"
#include "model/JsonRead.h"
#include "model/JsonWrite.h"

namespace {
// Ties references to the compared members, so the tuple is valid only as long as the greeting. A
// new member must be added here to count in equality and hashing.
auto fields(const WidgetGreeting& g)
{
    return std::tie(g.enabled, g.delaySeconds, g.text);
}
auto fields(const WidgetConfig& w)
{
    return std::tie(w.title, w.accentColor, w.position, w.greeting);
}
auto fields(const Product& p)
{
    // The widget takes part as a whole, so a changed greeting text also makes two products
    // unequal.
    return std::tie(p.id, p.name, p.slug, p.publicKey, p.widget, p.createdAt);
}
} // namespace

bool operator==(const WidgetGreeting& a, const WidgetGreeting& b)
{
    return ModelEquality::equalFields(fields(a), fields(b));
}
bool operator==(const WidgetConfig& a, const WidgetConfig& b)
{
    return ModelEquality::equalFields(fields(a), fields(b));
}
bool operator==(const Product& a, const Product& b)
{
    return ModelEquality::equalFields(fields(a), fields(b));
}

size_t qHash(const WidgetGreeting& greeting, size_t seed)
{
    return ModelEquality::hashFields(fields(greeting), seed);
}
size_t qHash(const WidgetConfig& widget, size_t seed)
{
    return ModelEquality::hashFields(fields(widget), seed);
}
// Uses the same tuple as the equality above, which keeps equal products on equal hashes for a
// given seed.
size_t qHash(const Product& product, size_t seed)
{
    return ModelEquality::hashFields(fields(product), seed);
}

Decoded<WidgetGreeting> JsonReader<WidgetGreeting>::read(const simdjson::dom::element& value)
{
    using namespace JsonRead;
    // No member is required, so an empty object reads as a greeting with nothing set.
    return object<WidgetGreeting>(value, optional<&WidgetGreeting::enabled>("enabled"),
                                  optional<&WidgetGreeting::delaySeconds>("delaySeconds"),
                                  optional<&WidgetGreeting::text>("text"));
}

Decoded<WidgetConfig> JsonReader<WidgetConfig>::read(const simdjson::dom::element& value)
{
    using namespace JsonRead;
    // The greeting is read as a nested object, through its own reader.
    return object<WidgetConfig>(
        value, optional<&WidgetConfig::title>("title"), optional<&WidgetConfig::accentColor>("accentColor"),
        optional<&WidgetConfig::position>("position"), optional<&WidgetConfig::greeting>("greeting"));
}

Decoded<Product> JsonReader<Product>::read(const simdjson::dom::element& value)
{
    using namespace JsonRead;
    // Only the id, name and slug must be there; a product without a key, widget or creation time
    // still reads.
    return object<Product>(value, required<&Product::id>("_id"), required<&Product::name>("name"),
                           required<&Product::slug>("slug"), optional<&Product::publicKey>("publicKey"),
                           optional<&Product::widget>("widget"), optional<&Product::createdAt>("createdAt"));
}

QJsonValue JsonWriter<WidgetGreeting>::write(const WidgetGreeting& greeting)
{
    // Optional members go through addIfPresent, so an unset delay is not confused with a delay of
    // 0.
    return JsonObjectWriter()
        .addIfPresent(u"enabled", greeting.enabled)
        .addIfPresent(u"delaySeconds", greeting.delaySeconds)
        .addIfPresent(u"text", greeting.text)
        .object();
}

QJsonValue JsonWriter<WidgetConfig>::write(const WidgetConfig& widget)
{
    return JsonObjectWriter()
        .addIfPresent(u"title", widget.title)
        .addIfPresent(u"accentColor", widget.accentColor)
        .addIfPresent(u"position", widget.position)
        .addIfPresent(u"greeting", widget.greeting)
        .object();
}

QJsonValue JsonWriter<Product>::write(const Product& product)
{
    // The required members use add and so are passed on even when empty; the id goes out under
    // "_id", the key the reader expects.
    return JsonObjectWriter()
        .add(u"_id", product.id)
        .add(u"name", product.name)
        .add(u"slug", product.slug)
        .addIfPresent(u"publicKey", product.publicKey)
        .addIfPresent(u"widget", product.widget)
        .addIfPresent(u"createdAt", product.createdAt)
        .object();
}
