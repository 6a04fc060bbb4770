#pragma once
// Making records of a list's type, new or read from a file or a console message. A record read
// from data is always a fresh one: the fields that the data holds, and the defaults of a new
// record for every field behind the end of the data. To change a stored record from a message,
// parse the message's fields here and hand them to the stored record's Replace, so the record is
// never seen half read.

#include <memory>
#include <type_traits>
#include <utility>

#include "platform/persist/le_reader.h"
#include "service/engine/records/greeting_check.h"
#include "protocol/records/list_type.h"

namespace velmora::engine {

// The fields of a new record of `list` (a greeting check gets its list's default port).
template <typename Record>
typename Record::Fields NewFields(records::ListType list) {
  if constexpr (std::is_same_v<Record, GreetingCheck>) {
    return NewGreetingCheckFields(list);
  } else {
    (void)list;
    return typename Record::Fields{};
  }
}

// A record of `list` holding `fields`.
template <typename Record>
std::shared_ptr<Record> MakeRecord(records::ListType list, typename Record::Fields fields) {
  if constexpr (std::is_same_v<Record, GreetingCheck>) {
    return std::make_shared<GreetingCheck>(list, std::move(fields));
  } else {
    (void)list;
    return std::make_shared<Record>(std::move(fields));
  }
}

// A new record of `list` with the defaults of its type.
template <typename Record>
std::shared_ptr<Record> NewRecord(records::ListType list) {
  return MakeRecord<Record>(list, NewFields<Record>(list));
}

// The fields of one record of `list` read from `reader`: what the data holds, defaults behind its
// end. `complete`, when given, tells whether every field was there.
template <typename Record>
typename Record::Fields ParseRecord(persist::LeReader& reader, records::ListType list,
                                    bool* complete = nullptr) {
  auto fields = NewFields<Record>(list);
  const bool whole = ReadFields(reader, fields);
  if (complete != nullptr) *complete = whole;
  return fields;
}

// A fresh record of `list` read from `reader`.
template <typename Record>
std::shared_ptr<Record> ReadRecord(persist::LeReader& reader, records::ListType list) {
  return MakeRecord<Record>(list, ParseRecord<Record>(reader, list));
}

}  // namespace velmora::engine
