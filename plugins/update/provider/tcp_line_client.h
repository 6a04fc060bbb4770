#pragma once
// A blocking TCP client for the line-protocol providers (GnuDIP over TCP, 3domain, ODS): it sends
// text and reads lines ended by a line feed. Every step has a deadline and a line has a maximum
// length, so a server that sends nothing, an endless line or stops reading fails the exchange
// instead of holding the update thread.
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
  std::chrono::milliseconds lineTimeout{15000};  // for the whole of one line
  std::chrono::milliseconds sendTimeout{15000};  // for one SendAll
  std::chrono::milliseconds connectTimeout{10000};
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
  // One line. False when it does not arrive whole within the line time-out, grows beyond the
  // maximum length, or the connection ends or fails first.
  bool ReadLine(std::string& line);
  // Sends every byte within the send time-out.
  bool SendAll(std::string_view bytes);
  // Closes the connection; closing a closed client does nothing.
  void Close();

 private:
  std::string server_;
  uint16_t port_;
  LineLimits limits_;
  tls::TlsSocket socket_;
  std::string pending_;  // received behind the last line handed over
};

}  // namespace velmora::provider
