#pragma once
// The account's values that line-protocol providers (GnuDIP over TCP, 3domain, ODS) put into
// their request lines as they are. A value holding a line break or a zero byte would end its line
// early and send a further line the administrator never wrote; one holding a separator of the
// line's fields would shift the fields behind it. Such a value is refused before anything is sent.

#include <initializer_list>
#include <string>
#include <string_view>

namespace velmora::provider {

struct LineValue {
  std::string_view name;  // as the message names it: "user", "domain"
  std::string_view value;
};

// Empty when every value can go into a request line. Otherwise why the first value that cannot is
// refused, e.g. "The user holds a line feed; nothing was sent.": a value is refused for a carriage
// return, a line feed, a zero byte or any character of `separators`.
std::string LineValuesFault(std::initializer_list<LineValue> values, std::string_view separators = {});

}  // namespace velmora::provider
