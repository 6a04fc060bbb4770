#pragma once
// The fail-over key of a check: a checksum of its target text that ignores case and white space,
// plus a small number for the check's kind, by which a bound check of a monitored server names
// the check.

#include <cstdint>

#include "protocol/records/byte_string.h"
#include "protocol/records/list_type.h"

namespace velmora::records {

// The number added to a nonzero key: FTP 1, ICMP 2, IMAP 3, POP3 4, SMTP 5, HTTP 6; 0 for a list
// that holds no checks.
uint32_t FailoverKeyAddend(ListType list);

// Sums every stored byte of the target (its terminating zero included) as a signed 8-bit value,
// lower-case letters a to z as their upper-case codes, white space (space, tab, line feed,
// vertical tab, form feed, carriage return) as nothing, wrapping around in 32 bits; a nonzero sum
// gets the addend of the list. An unset or empty target gives 0.
uint32_t FailoverKeyFor(const ByteString& target, ListType list);

}  // namespace velmora::records
