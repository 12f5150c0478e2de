/*
 * Gives the visitor records their equality, hash and JSON form. Equality and hashing both run over
 * the tuple that fields() makes of a record, while reading is driven by one constant member table
 * per record. Nested records are handled by their own operators, readers and writers, so a visitor
 * reaches its pages and location through its meta. A member added to a record has to be added to
 * its tuple, its table and its writer, or it is ignored in that role.
 */
#include "model/Visitor.h"

#include "model/Equality.h"
#include "model/JsonRead.h"
#include "model/JsonWrite.h"

namespace {
// These overloads return tuples of references, so nothing is copied, and a tuple is valid only
// while its record lives. Equality and hash take the same tuple, which keeps the rule that equal
// records hash alike.
auto fields(const VisitorGeo& g)
{
    return std::tie(g.city, g.region, g.country, g.countryCode, g.timezone, g.org);
}
auto fields(const VisitorPage& p)
{
    return std::tie(p.url, p.title, p.at);
}
// geo and pages hold records themselves, so comparing or hashing this tuple relies on the
// VisitorGeo and VisitorPage overloads declared in the header.
auto fields(const VisitorMeta& m)
{
    return std::tie(m.url, m.referrer, m.userAgent, m.ip, m.geo, m.language, m.screen, m.timezoneOffset,
                    m.pages, m.data);
}
auto fields(const Visitor& v)
{
    return std::tie(v.name, v.email, v.meta);
}
} // namespace

// Absent and empty differ here: a city that is not set does not equal a city set to "".
bool operator==(const VisitorGeo& a, const VisitorGeo& b)
{
    return ModelEquality::equalFields(fields(a), fields(b));
}
bool operator==(const VisitorPage& a, const VisitorPage& b)
{
    return ModelEquality::equalFields(fields(a), fields(b));
}
bool operator==(const VisitorMeta& a, const VisitorMeta& b)
{
    return ModelEquality::equalFields(fields(a), fields(b));
}
bool operator==(const Visitor& a, const Visitor& b)
{
    return ModelEquality::equalFields(fields(a), fields(b));
}

// The seed is passed on, so a containing hash or a QHash can mix its own value in.
size_t qHash(const VisitorGeo& geo, size_t seed)
{
    return ModelEquality::hashFields(fields(geo), seed);
}
size_t qHash(const VisitorPage& page, size_t seed)
{
    return ModelEquality::hashFields(fields(page), seed);
}
size_t qHash(const VisitorMeta& meta, size_t seed)
{
    return ModelEquality::hashFields(fields(meta), seed);
}
size_t qHash(const Visitor& visitor, size_t seed)
{
    return ModelEquality::hashFields(fields(visitor), seed);
}

// The three context records fail only when they are not objects; each member is lenient.
namespace {
using namespace JsonRead;

// The table is a compile-time constant used by both read and readInto, so the two cannot drift
// apart in member names or leniency. SharedText marks the members whose texts tend to repeat
// between records.
constexpr auto geoMembers = members<VisitorGeo>(
    lenient<&VisitorGeo::city, SharedText>("city"), lenient<&VisitorGeo::region, SharedText>("region"),
    lenient<&VisitorGeo::country, SharedText>("country"),
    lenient<&VisitorGeo::countryCode, SharedText>("countryCode"),
    lenient<&VisitorGeo::timezone, SharedText>("timezone"), lenient<&VisitorGeo::org, SharedText>("org"));

constexpr auto pageMembers =
    members<VisitorPage>(lenient<&VisitorPage::url, SharedText>("url"),
                         lenient<&VisitorPage::title, SharedText>("title"), lenient<&VisitorPage::at>("at"));

// Leniency applies per member: a timezoneOffset that does not read leaves the url and the rest in
// place. ip is read without SharedText, unlike the texts around it.
constexpr auto metaMembers = members<VisitorMeta>(
    lenient<&VisitorMeta::url, SharedText>("url"), lenient<&VisitorMeta::referrer, SharedText>("referrer"),
    lenient<&VisitorMeta::userAgent, SharedText>("userAgent"), lenient<&VisitorMeta::ip>("ip"),
    lenient<&VisitorMeta::geo>("geo"), lenient<&VisitorMeta::language, SharedText>("language"),
    lenient<&VisitorMeta::screen, SharedText>("screen"),
    lenient<&VisitorMeta::timezoneOffset>("timezoneOffset"), lenient<&VisitorMeta::pages>("pages"),
    lenient<&VisitorMeta::data>("data"));

// Stricter than the tables above: name and email must be there for the visitor to read at all,
// while meta may be missing.
constexpr auto visitorMembers = members<Visitor>(
    required<&Visitor::name>("name"), required<&Visitor::email>("email"), optional<&Visitor::meta>("meta"));
} // namespace

// read returns a new record or a failure; readInto fills a record the caller already owns and
// reports success as a bool. Both forms exist for each record below and use the same table.
Decoded<VisitorGeo> JsonReader<VisitorGeo>::read(const simdjson::dom::element& value)
{
    return geoMembers.read(value);
}
bool JsonReader<VisitorGeo>::readInto(VisitorGeo& out, const simdjson::dom::element& value)
{
    return geoMembers.readInto(out, value);
}

Decoded<VisitorPage> JsonReader<VisitorPage>::read(const simdjson::dom::element& value)
{
    return pageMembers.read(value);
}
bool JsonReader<VisitorPage>::readInto(VisitorPage& out, const simdjson::dom::element& value)
{
    return pageMembers.readInto(out, value);
}

Decoded<VisitorMeta> JsonReader<VisitorMeta>::read(const simdjson::dom::element& value)
{
    return metaMembers.read(value);
}
bool JsonReader<VisitorMeta>::readInto(VisitorMeta& out, const simdjson::dom::element& value)
{
    return metaMembers.readInto(out, value);
}

Decoded<Visitor> JsonReader<Visitor>::read(const simdjson::dom::element& value)
{
    return visitorMembers.read(value);
}
bool JsonReader<Visitor>::readInto(Visitor& out, const simdjson::dom::element& value)
{
    return visitorMembers.readInto(out, value);
}

// Absent members are left out instead of being written as null, so a record with nothing set
// becomes an empty object.
QJsonValue JsonWriter<VisitorGeo>::write(const VisitorGeo& geo)
{
    return JsonObjectWriter()
        .addIfPresent(u"city", geo.city)
        .addIfPresent(u"region", geo.region)
        .addIfPresent(u"country", geo.country)
        .addIfPresent(u"countryCode", geo.countryCode)
        .addIfPresent(u"timezone", geo.timezone)
        .addIfPresent(u"org", geo.org)
        .object();
}

QJsonValue JsonWriter<VisitorPage>::write(const VisitorPage& page)
{
    return JsonObjectWriter()
        .addIfPresent(u"url", page.url)
        .addIfPresent(u"title", page.title)
        .addIfPresent(u"at", page.at)
        .object();
}

QJsonValue JsonWriter<VisitorMeta>::write(const VisitorMeta& meta)
{
    return JsonObjectWriter()
        .addIfPresent(u"url", meta.url)
        .addIfPresent(u"referrer", meta.referrer)
        .addIfPresent(u"userAgent", meta.userAgent)
        .addIfPresent(u"ip", meta.ip)
        .addIfPresent(u"geo", meta.geo)
        .addIfPresent(u"language", meta.language)
        .addIfPresent(u"screen", meta.screen)
        .addIfPresent(u"timezoneOffset", meta.timezoneOffset)
        .addIfPresent(u"pages", meta.pages)
        .addIfPresent(u"data", meta.data)
        .object();
}

// name and email are written even when empty, because the reader requires both. meta is tested
// here and then written through its own writer, so a meta that is present with no members stays
// distinct from an absent one.
QJsonValue JsonWriter<Visitor>::write(const Visitor& visitor)
{
    JsonObjectWriter writer;
    writer.add(u"name", visitor.name).add(u"email", visitor.email);
    if (visitor.meta)
        writer.add(u"meta", *visitor.meta);
    return writer.object();
}
