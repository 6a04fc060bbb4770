// Throughput of the message link: building frames, taking them apart again, and sending them
// over a loopback TCP connection and receiving them.
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "protocol/wire/framed_socket.h"
#include "protocol/wire/protocol_message.h"

namespace velmora::wire {
namespace {

using namespace std::chrono_literals;

ProtocolMessage Sample(size_t dataSize) {
  std::vector<uint8_t> data(dataSize);
  for (size_t i = 0; i < dataSize; ++i) data[i] = static_cast<uint8_t>(i);
  return ProtocolMessage(2, 2, std::move(data));
}

void BM_EncodeFrames(benchmark::State& state) {
  const ProtocolMessage message = Sample(static_cast<size_t>(state.range(0)));
  std::vector<uint8_t> payload;
  std::vector<uint8_t> wire;
  for (auto _ : state) {
    payload.clear();
    message.Write(payload);
    wire.clear();
    AppendFrame(payload, wire);
    benchmark::DoNotOptimize(wire.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(wire.size()));
}
BENCHMARK(BM_EncodeFrames)->Arg(16)->Arg(256)->Arg(4096)->Arg(65536);

// Decoding a stream of frames that arrives in 64 KiB reads.
void BM_DecodeFrames(benchmark::State& state) {
  const ProtocolMessage message = Sample(static_cast<size_t>(state.range(0)));
  std::vector<uint8_t> stream;
  constexpr int kFrames = 256;
  for (int i = 0; i < kFrames; ++i) AppendFrame(message.Serialise(), stream);
  FrameAssembler assembler;
  std::vector<uint8_t> payload;
  ProtocolMessage decoded;
  for (auto _ : state) {
    int taken = 0;
    for (size_t at = 0; at < stream.size(); at += 65536) {
      const size_t n = std::min<size_t>(65536, stream.size() - at);
      assembler.Append({stream.data() + at, n});
      while (assembler.Next(payload) == FrameAssembler::Result::kFrame) {
        decoded.Read(payload);
        ++taken;
      }
    }
    if (taken != kFrames) state.SkipWithError("frames lost");
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(stream.size()));
}
BENCHMARK(BM_DecodeFrames)->Arg(16)->Arg(256)->Arg(4096)->Arg(65536);

// Frames sent over loopback TCP and read by another thread, as the service sends answers to a
// console.
void BM_LoopbackFrames(benchmark::State& state) {
  FramedSocket listener;
  if (!listener.Listen(0, "127.0.0.1", 1)) {
    state.SkipWithError("cannot listen");
    return;
  }
  FramedSocket sender;
  if (!sender.Connect(listener.LocalPort(), "127.0.0.1")) {
    state.SkipWithError("cannot connect");
    return;
  }
  FramedSocket receiver;
  for (int i = 0; i < 1000 && receiver.IsClosed(); ++i) {
    const int handle = listener.Accept(nullptr);
    if (handle >= 0) {
      receiver.Attach(handle);
    } else {
      std::this_thread::sleep_for(1ms);
    }
  }
  const std::vector<uint8_t> payload = Sample(static_cast<size_t>(state.range(0))).Serialise();
  const std::vector<uint8_t> stop = ProtocolMessage(2, 0).Serialise();
  std::thread reader([&] {
    std::vector<uint8_t> got;
    while (receiver.ReceiveFrame(got, 10s) && got != stop) {
    }
  });
  for (auto _ : state) {
    if (!sender.SendFrame(payload)) {
      state.SkipWithError("send failed");
      break;
    }
  }
  sender.SendFrame(stop);
  reader.join();
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(payload.size() + kFrameHeaderSize));
}
BENCHMARK(BM_LoopbackFrames)->Arg(16)->Arg(256)->Arg(4096)->Arg(65536)->UseRealTime();

// The receiving side alone: one frame at a time waits in a socket and is read, as a session
// reads a console's requests or a console the service's answers (each read makes room for 64 KiB).
void BM_ReceiveFrames(benchmark::State& state) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    state.SkipWithError("no socket pair");
    return;
  }
  FramedSocket receiver;
  receiver.Attach(ends[0]);
  std::vector<uint8_t> frame;
  AppendFrame(Sample(static_cast<size_t>(state.range(0))).Serialise(), frame);
  std::vector<uint8_t> got;
  for (auto _ : state) {
    if (::send(ends[1], frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size()) ||
        !receiver.ReceiveFrame(got, 1s)) {
      state.SkipWithError("the frame did not arrive");
      break;
    }
  }
  ::close(ends[1]);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReceiveFrames)->Arg(16)->Arg(4096);

}  // namespace
}  // namespace velmora::wire

BENCHMARK_MAIN();
