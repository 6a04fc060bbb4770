#pragma once
// One connection that a server serves on a thread of its own, after its handshake.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "protocol/wire/kept_memory.h"

namespace velmora::server {

class ServerSession {
 public:
  ServerSession(uint32_t id, std::string peer) : id_(id), peer_(std::move(peer)) {}
  virtual ~ServerSession() = default;
  ServerSession(const ServerSession&) = delete;
  ServerSession& operator=(const ServerSession&) = delete;

  // The session's number: a counter value, never 0, unique among the server's live sessions.
  uint32_t Id() const { return id_; }
  // The peer's IPv4 address as text.
  const std::string& Peer() const { return peer_; }

  // Serves the connection until it ends or the server stops; runs on the session's thread.
  virtual void Run() = 0;
  // True while the session still counts toward the server's waiting pool (a login being
  // checked on the session's thread). It may turn false once, never back.
  virtual bool InHandshake() const { return false; }

  // Whether the session held a buffer larger than a connection keeps (a large frame received or
  // queued): once it has ended, the server hands the freed memory back to the system.
  bool HeldLargeBuffers() const { return largeBuffers_.load(); }

 protected:
  // Notes a buffer of `bytes` that the session holds; any thread.
  void NoteBuffer(size_t bytes) {
    if (wire::IsLargeBuffer(bytes)) largeBuffers_ = true;
  }

 private:
  uint32_t id_;
  std::string peer_;
  std::atomic<bool> largeBuffers_{false};
};

}  // namespace velmora::server
