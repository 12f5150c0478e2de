/*
 * Builds the labels of a canned-response row; a product id unknown to the session gives the same
 * label as no id at all.
 */
#include "admin/CannedRowText.h"

#include "session/Session.h"

QString CannedRowText::shortcut(const CannedResponse& canned)
{
    return u'/' + canned.shortcut;
}

QString CannedRowText::productLabel(const CannedResponse& canned, const Session& session)
{
    if (canned.productId) {
        if (const std::optional<Product> product = session.product(*canned.productId))
            return product->name;
    }
    return QStringLiteral("All products");
}
