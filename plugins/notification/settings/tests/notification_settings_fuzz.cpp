// Reads arbitrary bytes as each settings record of the Notification library: no read may leave the
// input, and what a record reads must write back to bytes that read the same.
#include <cstddef>
#include <cstdint>
#include <span>

#include "plugins/notification/settings/cmd_settings.h"
#include "plugins/notification/settings/smtp_settings.h"
#include "plugins/notification/settings/vbs_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmora::notification;
  const std::span<const uint8_t> bytes(data, size);
  SmtpSettings smtp;
  ReadSmtpSettings(bytes, smtp);
  SmtpSettings smtpAgain;
  if (ReadSmtpSettings(WriteSmtpSettings(smtp), smtpAgain) != 8 || !(smtpAgain == smtp)) __builtin_trap();
  const auto entries = ReadCmdSettings(bytes);
  if (ReadCmdSettings(WriteCmdSettings(entries)) != entries) __builtin_trap();
  if (const auto vbs = ReadVbsSettings(bytes)) {
    const auto again = ReadVbsSettings(WriteVbsSettings(*vbs));
    if (!again || !(*again == *vbs)) __builtin_trap();
  }
  return 0;
}
