#pragma once
// The six check pages are one family: what tells them apart is a row of this table (page id,
// titles, run button, list, record form and request codes), and the check record, held as one
// of the three record kinds.

#include <array>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "protocol/records/greeting_check_fields.h"
#include "protocol/records/http_check_fields.h"
#include "protocol/records/icmp_check_fields.h"
#include "protocol/records/list_type.h"

namespace velmora::tessaly {

enum class CheckForm { kIcmp, kUrl, kGreeting };

struct CheckKind {
  uint32_t pageId;
  const char* objectName;   // of the page
  const char* tabTitle;
  const char* runText;      // button 1012
  records::ListType list;
  CheckForm form;
  const char* dialogName;   // object name of the property dialog
  const char* dialogTitle;
  const char* service;      // "FTP" ... in the greeting dialogs' texts
  uint16_t add, modify, remove, run;
};

// ICMP Ping, Check Link, Check FTP, POP3, IMAP, SMTP.
std::span<const CheckKind> CheckKinds();

using CheckFields = std::variant<records::IcmpCheckFields, records::HttpCheckFields, records::GreetingCheckFields>;

// A new check of the kind's list (greeting checks with their list's default port).
CheckFields NewCheck(const CheckKind& kind);
// Reads a record of the kind over `fields` (fields missing from the data keep their values).
void ReadCheck(persist::LeReader& reader, CheckFields& fields);
std::vector<uint8_t> WriteCheck(const CheckFields& fields);
records::CheckHeader& HeaderOf(CheckFields& fields);
const records::CheckHeader& HeaderOf(const CheckFields& fields);
const records::ByteString& TargetOf(const CheckFields& fields);

}  // namespace velmora::tessaly
