// Encodes arbitrary bodies with every transfer encoding and checks what the SMTP data phase
// relies on: line ends only as CR LF, no line that could end the data early, lines within
// 76 characters (77 with a doubled dot), 7-bit output where the encoding promises it; and that
// base64 decodes back to its input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/text/base64_coder.h"
#include "plugins/notification/smtp/mail_message.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmora::smtp;
  if (size == 0) return 0;
  const auto encoding = static_cast<TransferEncoding>(data[0] % 5);
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  const EncodedBody encoded = MailMessage::EncodeBodyText(encoding, text);
  const std::string& out = encoded.text;
  const bool sevenBit = encoded.name != "8bit";
  size_t lineLength = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (c == '\r') {
      Check(i + 1 < out.size() && out[i + 1] == '\n');
      continue;
    }
    if (c == '\n') {
      Check(i > 0 && out[i - 1] == '\r');
      lineLength = 0;
      continue;
    }
    if (lineLength == 0 && c == '.') Check(i + 1 < out.size() && out[i + 1] == '.');
    Check(++lineLength <= 77);
    if (sevenBit) Check(c < 127);
  }
  Check(("\r\n" + out + "\r\n.\r\n").find("\r\n.\r\n") == out.size() + 2);

  Check(velmora::text::Base64Coder::Decode(velmora::text::Base64Coder::Encode(text)) == text);
  return 0;
}
