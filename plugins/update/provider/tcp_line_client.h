#pragma once
// A blocking TCP client for the line-protocol providers (GnuDIP over TCP, 3domain, ODS): it sends
// text and reads lines ended by a line feed. Every step has a deadline and the client never holds
// more than one line of the maximum length, so a server that sends nothing, an endless line or
// stops reading fails the exchange in time instead of holding the update thread.
//
// A line longer than the maximum is read to its end and passed over: it is never handed over as a
// line, and the read goes on with the next line within the same deadline (so a long banner does
// not end the exchange). Where a protocol wants such a line to fail the read at once, the limits
// say so.
//
// A line is handed over without its line feed; a carriage return before it stays (the exchanges
// look for their words anywhere in the line). Bytes that arrive behind a line feed are kept for
// the next line.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/tls/tls_socket.h"

namespace velmora::provider {

struct LineLimits {
  size_t maxLine = 511;                          // bytes of a line before its line feed
  std::chrono::milliseconds lineTimeout{15000};  // for one ReadLine, over-long lines passed over included
  std::chrono::milliseconds sendTimeout{15000};  // for one SendAll
  std::chrono::milliseconds connectTimeout{10000};
  bool overlongLineFails = false;  // a line beyond maxLine fails the read at once, unread to its end
};

class TcpLineClient {
 public:
  // The server as a dotted IPv4 address or a host name (its addresses are tried in turn).
  TcpLineClient(std::string server, uint16_t port, LineLimits limits = {});
  ~TcpLineClient() { Close(); }
  TcpLineClient(const TcpLineClient&) = delete;
  TcpLineClient& operator=(const TcpLineClient&) = delete;

  // False when the name is unknown or no address accepts the connection in time.
  bool Connect();
  // The next line of at most the maximum length; longer lines before it are passed over. False
  // when none arrives whole within the line time-out, or the connection ends or fails first (or,
  // with overlongLineFails, a line grows beyond the maximum length).
  bool ReadLine(std::string& line);
  // Reads the next line, of any length, to its end and drops it (a greeting that is not looked
  // at). False as ReadLine.
  bool PassLine();
  // Sends every byte within the send time-out.
  bool SendAll(std::string_view bytes);
  // Closes the connection; closing a closed client does nothing.
  void Close();

 private:
  enum class LineEnd { kLine, kOverlong, kFailed };
  // The next line into `line`, or kOverlong once a line beyond the maximum length has been read
  // to its end (with overlongLineFails: kFailed as soon as it is beyond).
  LineEnd NextLine(std::string& line, std::chrono::steady_clock::time_point deadline);

  std::string server_;
  uint16_t port_;
  LineLimits limits_;
  tls::TlsSocket socket_;
  std::string pending_;  // received behind the last line handed over
};

}  // namespace velmora::provider
