/*
 * Splits a Generic update URL into its lower-case scheme, its host and path, and its query items.
 * QUrl in strict mode checks the URL, but the query pieces are taken from the text as typed.
 */
#include "plugins/update/view/generic_url.h"

#include <QUrl>

namespace velmora::update {

namespace {
const QString kHashEscaped = QStringLiteral("%23");
}

std::optional<GenericUrlParts> SplitGenericUrl(const QString& text) {
  QString escaped = text;
  escaped.replace(QLatin1Char('#'), kHashEscaped);
  const QUrl url(escaped, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
  const QString scheme = url.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;

  GenericUrlParts parts;
  parts.scheme = scheme;
  parts.hostAndPath = url.host(QUrl::FullyEncoded) + url.path(QUrl::FullyEncoded).replace(kHashEscaped, QStringLiteral("#"));
  // The query as written (Qt would re-encode it).
  const qsizetype question = text.indexOf(QLatin1Char('?'));
  if (question >= 0) {
    parts.queryItems = text.mid(question + 1).split(QLatin1Char('&'));
    // split always yields at least one piece, so a trailing "&" or a bare "?" leaves one empty
    // last piece to drop.
    if (parts.queryItems.constLast().isEmpty()) parts.queryItems.removeLast();
  }
  return parts;
}

}  // namespace velmora::update
