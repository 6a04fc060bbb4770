/*
 * Checks that basic credentials are the standard Base64 of user, a colon and password, taken byte
 * for byte; that the header wraps them as an Authorization line ending in CRLF; and that
 * credentials whose encoding would pass 256 characters come out empty.
 */
#include "plugins/update/provider/basic_credentials.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::provider {
namespace {

TEST(BasicCredentials, EncodeUserColonPasswordInStandardBase64) {
  EXPECT_EQ(BasicCredentials("user", "secret"), "dXNlcjpzZWNyZXQ=");
  // Even an empty user and password encode the lone colon between them.
  EXPECT_EQ(BasicCredentials("", ""), "Og==");
  // Bytes as stored, whatever they are; the standard alphabet's "+" and "/" stay.
  EXPECT_EQ(BasicCredentials(std::string("\xfb\xff", 2), "?"), "+/86Pw==");
  EXPECT_EQ(BasicAuthorizationHeader("user", "secret"), "Authorization: Basic dXNlcjpzZWNyZXQ=\r\n");
}

TEST(BasicCredentials, FitUpTo256CharactersAndAreEmptyBeyond) {
  // 95 + ":" + 96 = 192 bytes: exactly 256 characters.
  const std::string user(95, 'u');
  const std::string password(96, 'p');
  const std::string fits = BasicCredentials(user, password);
  EXPECT_EQ(fits.size(), 256u);
  EXPECT_EQ(BasicAuthorizationHeader(user, password), "Authorization: Basic " + fits + "\r\n");
  // One byte more gives 193 bytes, or 260 characters: over the limit, so the result is empty. The
  // header still keeps its frame with nothing inside.
  EXPECT_EQ(BasicCredentials(user, password + "p"), "");
  EXPECT_EQ(BasicAuthorizationHeader(user, password + "p"), "Authorization: Basic \r\n");
}

TEST(BasicCredentials, LongCredentialsStayOnOneLine) {
  const std::string credentials = BasicCredentials(std::string(40, 'u'), std::string(30, 'p'));
  // 40 + 1 + 30 = 71 bytes encode to 96 characters. That is longer than the 76 at which MIME
  // Base64 breaks a line, yet no CR or LF is inserted.
  EXPECT_EQ(credentials.size(), 96u);
  EXPECT_EQ(credentials.find_first_of("\r\n"), std::string::npos);
}

}  // namespace
}  // namespace velmora::provider
