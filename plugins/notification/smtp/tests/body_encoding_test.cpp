/*
 * Pins down how MailMessage::GuessTransferEncoding classifies a body and how
 * MailMessage::EncodeBodyText encodes it, using tables of exact input and output. GuessCase rows
 * pair a text with the encoding the guess must pick. EncodeCase rows give a requested encoding,
 * the input, the exact encoded text and the Content-Transfer-Encoding name the encoder reports.
 * Each table feeds one TEST_P, and the name generator together with PrintTo shows every case under
 * its own name, so name fields must stay unique and usable as test names.
 */
#include <gtest/gtest.h>

#include "plugins/notification/smtp/mail_message.h"

namespace velmora::smtp {
namespace {

// Builds runs of exact length, so cases can sit right at the 76 and 77 character limits.
std::string Repeat(char c, size_t n) { return std::string(n, c); }

struct GuessCase {
  const char* name;
  std::string text;
  TransferEncoding expected;
};

// Makes gtest print only the case name on failure instead of a byte dump of the struct, which
// keeps messages readable when the text holds binary bytes.
void PrintTo(const GuessCase& c, std::ostream* os) { *os << c.name; }

class GuessEncoding : public ::testing::TestWithParam<GuessCase> {};

// Trace of LaterLineCountsItsLf: the previous CR is at index 1, so s is 2 and the LF counts; the
// 76 b's put the next CR at 79, and 79 - 2 - 1 = 76 is not over 76. A long line wins over high
// bytes and picks quoted-printable. Otherwise 90 printable bytes of 100 still gives 8bit, while 89
// gives base64. An unterminated last line is never measured, so 200 a's stay 7bit.
INSTANTIATE_TEST_SUITE_P(
    Cases, GuessEncoding,
    ::testing::Values(
        GuessCase{"EmptyText", "", TransferEncoding::SevenBit},
        GuessCase{"PlainLines", "Line one\r\nLine two\r\n", TransferEncoding::SevenBit},
        // A line counts as long when k - s - 1 > 76 at its CR (s: the index after the previous CR).
        GuessCase{"FirstLineOf77IsNotLong", Repeat('a', 77) + "\r\n", TransferEncoding::SevenBit},
        GuessCase{"FirstLineOf78IsLong", Repeat('a', 78) + "\r\n", TransferEncoding::QuotedPrintable},
        GuessCase{"LaterLineCountsItsLf", "a\r\n" + Repeat('b', 76) + "\r\n", TransferEncoding::SevenBit},
        GuessCase{"LaterLineOf77IsLong", "a\r\n" + Repeat('b', 77) + "\r\n", TransferEncoding::QuotedPrintable},
        GuessCase{"LastLineWithoutCrIsNotMeasured", Repeat('a', 200), TransferEncoding::SevenBit},
        GuessCase{"FewHighBytes", "Caf\xE9 au lait, s'il vous pla\xEEt\r\n", TransferEncoding::EightBit},
        GuessCase{"DelIsNotPrintable", Repeat('a', 40) + "\x7F", TransferEncoding::EightBit},
        GuessCase{"LongLineWinsOverHighBytes", "\xE9" + Repeat('a', 90) + "\r\n", TransferEncoding::QuotedPrintable},
        GuessCase{"NinetyPercentPrintable", Repeat('a', 90) + Repeat('\x01', 10), TransferEncoding::EightBit},
        GuessCase{"EightyNinePercentPrintable", Repeat('a', 89) + Repeat('\x01', 11), TransferEncoding::Base64},
        GuessCase{"Binary", std::string("\x00\x01\x02\xFF\xFE", 5), TransferEncoding::Base64}),
    [](const auto& tc) { return std::string(tc.param.name); });

// Only the chosen enum is checked here; the encoded text is covered by EncodeBody.
TEST_P(GuessEncoding, Chooses) {
  EXPECT_EQ(MailMessage::GuessTransferEncoding(GetParam().text), GetParam().expected);
}

// encoding may be Guess, or even a value outside the enum; expectedName is the name the encoder
// reports for what it actually applied.
struct EncodeCase {
  const char* name;
  TransferEncoding encoding;
  std::string text;
  std::string expected;
  std::string expectedName;
};

void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }

class EncodeBody : public ::testing::TestWithParam<EncodeCase> {};

constexpr auto kGuess = TransferEncoding::Guess;
constexpr auto k7bit = TransferEncoding::SevenBit;
constexpr auto k8bit = TransferEncoding::EightBit;
constexpr auto kQp = TransferEncoding::QuotedPrintable;
constexpr auto kBase64 = TransferEncoding::Base64;

INSTANTIATE_TEST_SUITE_P(
    SevenAndEightBit, EncodeBody,
    ::testing::Values(
        EncodeCase{"PlainLinesUnchanged", kGuess, "Line one\r\nLine two\r\nlast", "Line one\r\nLine two\r\nlast", "7bit"},
        EncodeCase{"SevenBitReplacesHighBytes", k7bit, "Caf\xE9\x7F!", "Caf?" "?!", "7bit"},
        EncodeCase{"EightBitKeepsHighBytes", k8bit, "Caf\xE9", "Caf\xE9", "8bit"},
        EncodeCase{"CutAfterLastBlankBefore76", k8bit, Repeat('a', 70) + " " + Repeat('b', 10),
                   Repeat('a', 70) + " \r\n" + Repeat('b', 10), "8bit"},
        EncodeCase{"CutAfterBreakAt76thCharacter", k7bit, Repeat('x', 75) + "-yyyy", Repeat('x', 75) + "-\r\nyyyy", "7bit"},
        EncodeCase{"CutAfterLastOfSeveralBreaks", k7bit, Repeat('x', 60) + ";x,x?x!x." + Repeat('y', 20),
                   Repeat('x', 60) + ";x,x?x!x.\r\n" + Repeat('y', 20), "7bit"},
        EncodeCase{"NoBreakCharacterCutEvery76", k7bit, Repeat('x', 170),
                   Repeat('x', 76) + "\r\n" + Repeat('x', 76) + "\r\n" + Repeat('x', 18), "7bit"},
        EncodeCase{"BreakOnlyBeyond76CutsAt76", k7bit, Repeat('x', 80) + " y", Repeat('x', 76) + "\r\nxxxx y", "7bit"},
        EncodeCase{"LineOf76Stays", k7bit, Repeat('x', 76) + "\r\n", Repeat('x', 76) + "\r\n", "7bit"},
        EncodeCase{"LineEndsKept", k7bit, "short\r\n" + Repeat('z', 100) + "\r\n",
                   "short\r\n" + Repeat('z', 76) + "\r\n" + Repeat('z', 24) + "\r\n", "7bit"},
        EncodeCase{"LoneCrAndLfBecomeCrLf", k8bit, "a\rb\nc\r\n\nd", "a\r\nb\r\nc\r\n\r\nd", "8bit"}),
    [](const auto& tc) { return std::string(tc.param.name); });

// Soft breaks keep each line at 76 characters including the '=': 100 x's become 75 x's plus '=',
// then the remaining 25. In each case with an escape starting at index 73, 74 or 75, the escape
// moves whole to the next line and is never split across the break. A trailing blank becomes =20,
// and that is measured again: 75 x's and a blank would make 78, so the soft break lands before it.
INSTANTIATE_TEST_SUITE_P(
    QuotedPrintable, EncodeBody,
    ::testing::Values(
        EncodeCase{"HundredCharactersOneSoftBreak", kGuess, Repeat('x', 100) + "\r\n",
                   Repeat('x', 75) + "=\r\n" + Repeat('x', 25) + "\r\n", "quoted-printable"},
        EncodeCase{"EscapesEqualsHighAndControlBytes", kQp, "a=b\xE9\x01\tc\x7F?", "a=3Db=E9=01\tc=7F?", "quoted-printable"},
        EncodeCase{"LineOf76Stays", kQp, Repeat('x', 76), Repeat('x', 76), "quoted-printable"},
        EncodeCase{"EscapeAtIndex75FollowsTheBreak", kQp, Repeat('x', 75) + "\xE9" + Repeat('y', 3),
                   Repeat('x', 75) + "=\r\n=E9yyy", "quoted-printable"},
        EncodeCase{"EscapeAtIndex74IsNotSplit", kQp, Repeat('x', 74) + "\xE9" + Repeat('y', 3),
                   Repeat('x', 74) + "=\r\n=E9yyy", "quoted-printable"},
        EncodeCase{"EscapeAtIndex73IsNotSplit", kQp, Repeat('x', 73) + "\xE9" + Repeat('y', 3),
                   Repeat('x', 73) + "=\r\n=E9yyy", "quoted-printable"},
        EncodeCase{"TrailingBlankEscaped", kQp, "end \r\nnext", "end=20\r\nnext", "quoted-printable"},
        EncodeCase{"TrailingTabEscapedAtTextEnd", kQp, "end\t", "end=09", "quoted-printable"},
        EncodeCase{"InnerBlanksStay", kQp, "a b\tc", "a b\tc", "quoted-printable"},
        EncodeCase{"EscapedTrailingBlankMeasuredAgain", kQp, Repeat('x', 75) + " ", Repeat('x', 75) + "=\r\n=20",
                   "quoted-printable"},
        EncodeCase{"LoneLfEndsALine", kQp, "a\nb", "a\r\nb", "quoted-printable"}),
    [](const auto& tc) { return std::string(tc.param.name); });

// 60 zero bytes give 80 base64 characters (60 / 3 * 4), wrapped as 76 plus 4 with no line end
// after the last. An enum value of 9 falls back to guessing, as the base64 result for binary input
// shows.
INSTANTIATE_TEST_SUITE_P(
    Base64, EncodeBody,
    ::testing::Values(EncodeCase{"ShortText", kBase64, "foobar", "Zm9vYmFy", "base64"},
                      EncodeCase{"WrappedAt76WithoutFinalLineEnd", kBase64, Repeat('\0', 60),
                                 Repeat('A', 76) + "\r\nAAAA", "base64"},
                      EncodeCase{"ChosenForBinary", kGuess, std::string("\x00\xFF", 2), "AP8=", "base64"},
                      EncodeCase{"UnknownEncodingIsGuessed", static_cast<TransferEncoding>(9),
                                 std::string("\x00\xFF", 2), "AP8=", "base64"}),
    [](const auto& tc) { return std::string(tc.param.name); });

// A line that begins with "." would end the DATA phase early: its dot is doubled after encoding.
INSTANTIATE_TEST_SUITE_P(
    DotStuffing, EncodeBody,
    ::testing::Values(
        EncodeCase{"FirstAndLaterLines", kGuess, ".first\r\n.second\r\nmiddle.dot\r\n.",
                   "..first\r\n..second\r\nmiddle.dot\r\n..", "7bit"},
        EncodeCase{"LoneDotLine", k8bit, "a\r\n.\r\nb", "a\r\n..\r\nb", "8bit"},
        EncodeCase{"LoneLfBeforeDotLine", k7bit, "a\n.\r\nb", "a\r\n..\r\nb", "7bit"},
        EncodeCase{"WrappedPieceStartingWithDot", k7bit, Repeat('x', 75) + " .yyyy",
                   Repeat('x', 75) + " \r\n..yyyy", "7bit"},
        EncodeCase{"SoftBrokenPieceStartingWithDot", kGuess, Repeat('x', 75) + "." + Repeat('y', 10) + "\r\n",
                   Repeat('x', 75) + "=\r\n.." + Repeat('y', 10) + "\r\n", "quoted-printable"}),
    [](const auto& tc) { return std::string(tc.param.name); });

// The name is checked as well, because with Guess it is the only sign of which encoding was
// applied.
TEST_P(EncodeBody, Encodes) {
  const EncodedBody encoded = MailMessage::EncodeBodyText(GetParam().encoding, GetParam().text);
  EXPECT_EQ(encoded.text, GetParam().expected);
  EXPECT_EQ(encoded.name, GetParam().expectedName);
}

}  // namespace
}  // namespace velmora::smtp
