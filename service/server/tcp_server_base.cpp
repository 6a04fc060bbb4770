#include "service/server/tcp_server_base.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <system_error>

namespace velmora::link {

TcpServerBase::TcpServerBase() : stopEvent_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

TcpServerBase::~TcpServerBase() {
  StopAndWait();
  if (stopEvent_ >= 0) ::close(stopEvent_);
}

bool TcpServerBase::Start() {
  if (thread_.joinable() || stopEvent_ < 0) return false;
  uint64_t drained = 0;
  while (::read(stopEvent_, &drained, sizeof drained) > 0) {
  }
  stop_ = false;
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

bool TcpServerBase::RequestStop() {
  if (!thread_.joinable()) return false;
  stop_ = true;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(stopEvent_, &one, sizeof one);
  return true;
}

void TcpServerBase::StopAndWait() {
  if (!RequestStop()) return;
  thread_.join();
}

}  // namespace velmora::link
