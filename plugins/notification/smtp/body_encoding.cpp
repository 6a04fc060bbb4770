// Transfer encodings of mail bodies: the choice of an encoding, 7bit and 8bit wrapped at 76
// characters, quoted-printable, base64, and the doubling of leading dots.

#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/text/base64_coder.h"
#include "plugins/notification/smtp/mail_message.h"

namespace velmora::smtp {

namespace {

constexpr size_t kWrapWidth = 76;
constexpr size_t kSoftBreakAt = 77;  // a quoted-printable rest this long gets a soft break

struct TextLine {
  std::string_view content;
  bool ended = false;  // the input line had a line end
};

// Splits at CR LF, a lone CR or a lone LF. SMTP allows CR and LF only as a pair, so every line end
// becomes CR LF on output; a lone LF left in a line could let a lenient server end the data early.
std::vector<TextLine> SplitLines(std::string_view text) {
  std::vector<TextLine> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back({text.substr(start), false});
      break;
    }
    lines.push_back({text.substr(start, end - start), true});
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

bool IsBreakCharacter(char c) {
  return c == ' ' || c == '-' || c == ';' || c == '.' || c == ',' || c == '?' || c == '!';
}

// Cuts every line longer than 76 characters after the last break character among its first 76,
// or after the 76th character when there is none among them.
std::string WrapLines(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (const auto& line : SplitLines(text)) {
    std::string_view rest = line.content;
    while (rest.size() > kWrapWidth) {
      size_t cut = kWrapWidth;
      for (size_t i = kWrapWidth; i-- > 0;) {
        if (IsBreakCharacter(rest[i])) {
          cut = i + 1;
          break;
        }
      }
      out += rest.substr(0, cut);
      out += "\r\n";
      rest.remove_prefix(cut);
    }
    out += rest;
    if (line.ended) out += "\r\n";
  }
  return out;
}

void AppendEscape(std::string& out, unsigned char c) {
  char escape[4];
  std::snprintf(escape, sizeof escape, "=%2.2X", c);
  out += escape;
}

std::string QuotedPrintable(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size() + text.size() / 8);
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '=' || c >= 127 || (c < 32 && c != '\t' && c != '\r' && c != '\n')) {
      AppendEscape(escaped, c);
    } else {
      escaped += ch;
    }
  }
  std::string out;
  out.reserve(escaped.size() + escaped.size() / 32);
  for (const auto& line : SplitLines(escaped)) {
    std::string rest(line.content);
    for (;;) {
      if (rest.size() >= kSoftBreakAt) {
        // A soft break after 75 characters, earlier when that would split an escape.
        size_t take = 75;
        if (rest[74] == '=') {
          take = 74;
        } else if (rest[73] == '=') {
          take = 73;
        }
        out.append(rest, 0, take);
        out += "=\r\n";
        rest.erase(0, take);
        continue;
      }
      if (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) {
        // Trailing blanks may be dropped on the way; escaped they survive.
        const auto blank = static_cast<unsigned char>(rest.back());
        rest.pop_back();
        AppendEscape(rest, blank);
        continue;
      }
      break;
    }
    out += rest;
    if (line.ended) out += "\r\n";
  }
  return out;
}

std::string SevenBit(std::string_view text) {
  std::string clipped(text);
  for (auto& ch : clipped) {
    if (static_cast<unsigned char>(ch) >= 127) ch = '?';
  }
  return WrapLines(clipped);
}

// Doubles the dot that begins a line, the first line included.
std::string StuffDots(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  if (!text.empty() && text[0] == '.') out += '.';
  size_t start = 0;
  for (size_t pos; (pos = text.find("\r\n.", start)) != std::string::npos; start = pos + 3) {
    out.append(text, start, pos + 3 - start);
    out += '.';
  }
  out.append(text, start, std::string::npos);
  return out;
}

}  // namespace

TransferEncoding MailMessage::GuessTransferEncoding(std::string_view bytes) {
  if (bytes.empty()) return TransferEncoding::SevenBit;
  uint64_t printable = 0;
  uint64_t other = 0;
  bool longLine = false;
  size_t lineStart = 0;
  for (size_t k = 0; k < bytes.size(); ++k) {
    const auto c = static_cast<unsigned char>(bytes[k]);
    if (c == '\t' || c == '\r' || c == '\n' || (c >= 32 && c <= 126)) {
      ++printable;
    } else {
      ++other;
    }
    if (c == '\r') {
      // Long when k - start - 1 > 76; the count starts after the previous CR, so it includes the
      // LF of a CR LF pair.
      if (k - lineStart > kWrapWidth + 1) longLine = true;
      lineStart = k + 1;
    }
  }
  if (printable * 100 / bytes.size() < 90) return TransferEncoding::Base64;
  if (longLine) return TransferEncoding::QuotedPrintable;
  if (other > 0) return TransferEncoding::EightBit;
  return TransferEncoding::SevenBit;
}

EncodedBody MailMessage::EncodeBodyText(TransferEncoding encoding, std::string_view text) {
  if (encoding < TransferEncoding::SevenBit || encoding > TransferEncoding::Base64) {
    encoding = GuessTransferEncoding(text);
  }
  switch (encoding) {
    case TransferEncoding::EightBit:
      return {StuffDots(WrapLines(text)), "8bit"};
    case TransferEncoding::QuotedPrintable:
      return {StuffDots(QuotedPrintable(text)), "quoted-printable"};
    case TransferEncoding::Base64:
      return {StuffDots(WrapLines(text::Base64Coder::Encode(text))), "base64"};
    case TransferEncoding::Guess:
    case TransferEncoding::SevenBit:
      break;
  }
  return {StuffDots(SevenBit(text)), "7bit"};
}

}  // namespace velmora::smtp
