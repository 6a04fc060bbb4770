#pragma once
// The Generic provider's update URL as its configuration dialog shows it: the scheme, host and
// path, and the query items. The URL is checked with Qt's URL parser; the placeholders
// ("###IP###" ...) may stand anywhere in it, so "#" is no fragment mark here.

#include <optional>

#include <QString>
#include <QStringList>

namespace velmora::update {

struct GenericUrlParts {
  QString scheme;       // "http" or "https"
  QString hostAndPath;  // without scheme, user, password and port
  QStringList queryItems;  // the query's pieces between "&", in order; a trailing empty one left out
};

// nullopt unless the text is a valid http or https URL with a host.
std::optional<GenericUrlParts> SplitGenericUrl(const QString& url);

}  // namespace velmora::update
