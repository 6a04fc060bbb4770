// Messages and frames on the wire: what a sender produces byte for byte, and what a receiver
// makes of bytes that arrive in pieces, broken frames included.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "protocol/wire/link_frame.h"
#include "protocol/wire/protocol_message.h"

namespace velmora::wire {
namespace {

using Bytes = std::vector<uint8_t>;

// Concatenates the parts in order; the frames below are built from magic, length field and payload
// this way.
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Every frame starts with these four bytes; a receiver refuses the stream at the first byte that
// differs from them.
const Bytes kMagic = {0xF4, 0x0E, 0x9D, 0x0A};

// An 18-byte frame: the default message (version 1, kind 0, code 0, length 0).
const Bytes kEmptyFrame = Join({kMagic, {0, 0, 0, 10}, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0}});
// The version answer: kind 2, code 307, four data bytes.
const Bytes kVersionFrame =
    Join({kMagic, {0, 0, 0, 14}, {0, 1, 0, 2, 0x01, 0x33, 0, 0, 0, 4}, {0x04, 0x03, 0x01, 0x00}});
// A request whose data was removed: the length field is all ones.
const Bytes kClearedFrame = Join({kMagic, {0, 0, 0, 10}, {0, 1, 0, 2, 0, 5, 0xFF, 0xFF, 0xFF, 0xFF}});

ProtocolMessage VersionAnswer() {
  const uint8_t data[] = {0x04, 0x03, 0x01, 0x00};
  return ProtocolMessage(2, 307, data, 4);
}

// SetData with length 0 marks the data as removed, so Length() reads -1 afterwards, while the
// constructor given a length of 0 yields 0.
ProtocolMessage Cleared() {
  const uint8_t data[] = {1, 2, 3};
  ProtocolMessage m(2, 5, data, 3);
  m.SetData(0, data);
  return m;
}

// Half-open range [from, to), so Slice(b, 0, 3) holds three bytes.
Bytes Slice(const Bytes& b, size_t from, size_t to) {
  return Bytes(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(to));
}

struct WireCase {
  std::string name;
  std::vector<Bytes> pieces;              // as they arrive
  std::vector<ProtocolMessage> messages;  // what the receiver takes, in order
  // Every closing case has a single piece, because the test fails if any piece arrives after the
  // close.
  bool closes = false;                    // the receiver gives the connection up afterwards
  // Only meaningful when the pieces hold whole frames and nothing else.
  bool golden = false;                    // the messages serialise to exactly these bytes
};

std::vector<WireCase> Cases() {
  const Bytes header = Join({kMagic, {0, 0, 0, 10}});
  // kVersionFrame is 22 bytes (4 + 4 + 10 + 4), so this makes 22 one-byte pieces.
  std::vector<Bytes> singleBytes;
  for (uint8_t b : kVersionFrame) singleBytes.push_back({b});
  // Cuts at 3, 6 and 19 fall inside the magic, inside the length field and inside the four data
  // bytes, which start at byte 18. LengthOverTheCap and LengthAtTheCap together put the default
  // cap at exactly 0x01000000 bytes. InnerLength cases carry 2 data bytes in a 12-byte payload,
  // while the message header claims 4 or 1. GoodFrameThenBrokenOne: the byte 0 after the first
  // frame is not the first magic byte.
  return {
      {"EmptyMessageIsAnEighteenByteFrame", {kEmptyFrame}, {ProtocolMessage()}, false, true},
      {"DataMessage", {kVersionFrame}, {VersionAnswer()}, false, true},
      {"RemovedDataTravelsAsLengthMinusOne", {kClearedFrame}, {Cleared()}, false, true},
      {"ArrivingOneByteAtATime", singleBytes, {VersionAnswer()}, false, true},
      {"SplitInsideMagicLengthAndData",
       {Slice(kVersionFrame, 0, 3), Slice(kVersionFrame, 3, 6), Slice(kVersionFrame, 6, 19),
        Slice(kVersionFrame, 19, 22)},
       {VersionAnswer()}, false, true},
      {"TwoFramesInOneRead", {Join({kVersionFrame, kEmptyFrame})}, {VersionAnswer(), ProtocolMessage()},
       false, true},
      {"SecondFrameCompletedLater",
       {Join({kEmptyFrame, Slice(kVersionFrame, 0, 9)}), Slice(kVersionFrame, 9, 22)},
       {ProtocolMessage(), VersionAnswer()}, false, true},
      {"PartialFrameWaitsForMore", {Slice(kVersionFrame, 0, 15)}, {}, false, false},
      {"WrongMagicCloses", {Join({{0xF4, 0x0E, 0x9D, 0x0B}, Slice(kEmptyFrame, 4, 18)})}, {}, true},
      {"WrongFirstByteClosesWithoutWaiting", {{0x47}}, {}, true},
      {"LengthZeroCloses", {Join({kMagic, {0, 0, 0, 0}})}, {}, true},
      {"LengthWithTopBitCloses", {Join({kMagic, {0x80, 0, 0, 10}})}, {}, true},
      {"LengthAllOnesCloses", {Join({kMagic, {0xFF, 0xFF, 0xFF, 0xFF}})}, {}, true},
      {"LengthOverTheCapCloses", {Join({kMagic, {0x01, 0x00, 0x00, 0x01}})}, {}, true},
      {"LengthAtTheCapWaits", {Join({kMagic, {0x01, 0x00, 0x00, 0x00}})}, {}, false},
      {"PayloadShorterThanAMessageHeaderCloses", {Join({kMagic, {0, 0, 0, 4}, {0, 1, 0, 2}})}, {}, true},
      {"InnerLengthLongerThanTheFrameCloses",
       {Join({kMagic, {0, 0, 0, 12}, {0, 1, 0, 2, 0, 5, 0, 0, 0, 4}, {1, 2}})}, {}, true},
      {"InnerLengthShorterThanTheFrameCloses",
       {Join({kMagic, {0, 0, 0, 12}, {0, 1, 0, 2, 0, 5, 0, 0, 0, 1}, {1, 2}})}, {}, true},
      {"BytesAfterAnEmptyLengthClose",
       {Join({kMagic, {0, 0, 0, 11}, {0, 1, 0, 2, 0, 5, 0xFF, 0xFF, 0xFF, 0xFF}, {9}})}, {}, true},
      {"GoodFrameThenBrokenOne", {Join({kVersionFrame, {0, 0, 0, 0}})}, {VersionAnswer()}, true},
  };
}

class WireTest : public ::testing::TestWithParam<WireCase> {};

// Drives the receiver the way a connection does: append each piece, then take every complete frame
// before the next piece arrives.
TEST_P(WireTest, ReceiverTakesTheMessagesAndClosesOnlyWhenBroken) {
  const WireCase& c = GetParam();
  FrameAssembler assembler;
  std::vector<ProtocolMessage> received;
  bool closed = false;
  for (const Bytes& piece : c.pieces) {
    ASSERT_FALSE(closed) << "bytes arrived after the connection was given up";
    assembler.Append(piece);
    Bytes payload;
    FrameAssembler::Result r;
    // A piece can complete several frames, so the loop drains until the assembler reports
    // something other than a frame.
    while ((r = assembler.Next(payload)) == FrameAssembler::Result::kFrame) {
      ProtocolMessage m;
      // A frame that does not hold a valid message ends the connection just as a broken frame
      // does.
      if (!m.Read(payload)) {
        closed = true;
        break;
      }
      received.push_back(m);
    }
    // After a read failure r is still kFrame, but closed has already been set by then.
    if (r == FrameAssembler::Result::kBroken) closed = true;
  }
  EXPECT_EQ(received, c.messages);
  EXPECT_EQ(closed, c.closes);
  // Serialising the expected messages and framing them must reproduce the arrived bytes exactly,
  // which checks the sending side against the same bytes.
  if (c.golden) {
    Bytes sent;
    for (const auto& m : c.messages) AppendFrame(m.Serialise(), sent);
    Bytes arrived;
    for (const auto& p : c.pieces) arrived.insert(arrived.end(), p.begin(), p.end());
    EXPECT_EQ(sent, arrived);
  }
}

// Each instance is named after its case, so a failure names the frame layout it concerns.
INSTANTIATE_TEST_SUITE_P(Wire, WireTest, ::testing::ValuesIn(Cases()),
                         [](const auto& test) { return test.param.name; });

TEST(ProtocolMessage, RemovedDataReadsBackAsLengthMinusOneWithoutData) {
  const ProtocolMessage sent = Cleared();
  EXPECT_EQ(sent.Length(), -1);
  ProtocolMessage back;
  ASSERT_TRUE(back.Read(sent.Serialise()));
  EXPECT_EQ(back.Length(), -1);
  EXPECT_FALSE(back.HasData());
  // Prefilled with 7 to show that a failed CopyData leaves the target untouched.
  std::vector<uint8_t> copy{7};
  EXPECT_FALSE(back.CopyData(copy));
  EXPECT_EQ(copy, std::vector<uint8_t>{7});
}

TEST(ProtocolMessage, BuiltWithoutDataHasLengthZeroAndCopiesAreDeep) {
  // A null pointer yields length 0 whatever length is given, and so do a zero or negative length;
  // each serialises to the bare 10-byte header.
  EXPECT_EQ(ProtocolMessage(2, 5, nullptr, 8).Length(), 0);
  const uint8_t bytes[] = {1, 2, 3};
  EXPECT_EQ(ProtocolMessage(2, 5, bytes, 0).Length(), 0);
  EXPECT_EQ(ProtocolMessage(2, 5, bytes, -4).Serialise().size(), kMessageHeaderSize);

  ProtocolMessage original(2, 5, bytes, 3);
  ProtocolMessage copy = original;
  // Had the copy shared the buffer, it would now show {2, 3} as well.
  original.SetData(2, bytes + 1);  // a different length replaces the buffer
  EXPECT_EQ(copy.Length(), 3);
  EXPECT_EQ(std::vector<uint8_t>(copy.Data().begin(), copy.Data().end()), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(std::vector<uint8_t>(original.Data().begin(), original.Data().end()),
            (std::vector<uint8_t>{2, 3}));

  original.Clear();
  EXPECT_EQ(original, ProtocolMessage());
  // FreeData gives length 0, not the -1 of removed data.
  copy.FreeData();
  EXPECT_EQ(copy.Length(), 0);
  EXPECT_EQ(copy.Serialise().size(), kMessageHeaderSize);
}

TEST(ProtocolMessage, AFailedReadLeavesADefaultMessage) {
  ProtocolMessage m = VersionAnswer();
  // Four bytes are shorter than a message header, and the message that held the version answer
  // ends up equal to a default one.
  EXPECT_FALSE(m.Read(Bytes{0, 1, 0, 2}));
  EXPECT_EQ(m, ProtocolMessage());
}

TEST(FrameAssembler, ABrokenStreamTakesNothingMoreUntilReset) {
  FrameAssembler assembler;
  assembler.Append(Bytes{0x00});
  Bytes payload;
  // 0x00 differs from the first magic byte, so the stream breaks at once.
  EXPECT_EQ(assembler.Next(payload), FrameAssembler::Result::kBroken);
  assembler.Append(kEmptyFrame);
  // Once broken, a good frame appended later is still refused.
  EXPECT_EQ(assembler.Next(payload), FrameAssembler::Result::kBroken);
  assembler.Reset();
  assembler.Append(kEmptyFrame);
  EXPECT_EQ(assembler.Next(payload), FrameAssembler::Result::kFrame);
  // The payload excludes the 8-byte frame header: bytes 8 to 18.
  EXPECT_EQ(payload, Slice(kEmptyFrame, 8, 18));
}

// The cap is inclusive: the empty frame's 10-byte payload passes a cap of 10, and the version
// frame's 14 bytes do not.
TEST(FrameAssembler, ACapOfItsOwnRefusesLongerFrames) {
  FrameAssembler assembler(10);
  assembler.Append(Join({kEmptyFrame, kVersionFrame}));
  Bytes payload;
  EXPECT_EQ(assembler.Next(payload), FrameAssembler::Result::kFrame);
  EXPECT_EQ(assembler.Next(payload), FrameAssembler::Result::kBroken);
}

TEST(FrameAssembler, KeepsFramesIntactAcrossALongStreamOfUnevenPieces) {
  // Pieces of one and a half frames: the buffer always holds a partial frame while earlier ones
  // are taken, so the taken bytes are dropped from the front many times over.
  Bytes stream;
  // Each frame is 8 + 10 + 3 = 21 bytes, and the first two data bytes carry the low and high byte
  // of i, so order and integrity can be checked.
  for (int i = 0; i < 20000; ++i) {
    const uint8_t data[] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 0x5A};
    AppendFrame(ProtocolMessage(2, 300, data, 3).Serialise(), stream);
  }
  FrameAssembler assembler;
  Bytes payload;
  int taken = 0;
  // Steps of 31 bytes alternate in parity, so Append and Reserve/Commit take turns.
  for (size_t at = 0; at < stream.size(); at += 31) {
    const size_t end = std::min(stream.size(), at + 31);
    if (at % 2 == 0) {
      assembler.Append(Slice(stream, at, end));
    } else {
      // The reservation of 64 exceeds the 31 bytes copied; only the committed count becomes
      // buffered.
      const auto room = assembler.Reserve(64);
      std::copy(stream.begin() + static_cast<long>(at), stream.begin() + static_cast<long>(end), room.begin());
      assembler.Commit(end - at);
    }
    while (assembler.Next(payload) == FrameAssembler::Result::kFrame) {
      ProtocolMessage m;
      ASSERT_TRUE(m.Read(payload));
      ASSERT_EQ(m.Data()[0], static_cast<uint8_t>(taken));
      ASSERT_EQ(m.Data()[1], static_cast<uint8_t>(taken >> 8));
      ++taken;
    }
  }
  EXPECT_EQ(taken, 20000);
  // With every frame taken, nothing may be left over.
  EXPECT_EQ(assembler.Buffered(), 0u);
}

// A frame larger than the kept room leaves no buffer of its size behind once it is taken, and a
// reset gives the memory back too.
TEST(FrameAssembler, GivesBackTheRoomOfALargeFrame) {
  // A 4 MiB data block makes a frame of 4 MiB plus 18 header bytes.
  const Bytes big = EncodeFrame(ProtocolMessage(2, 300, Bytes(4 * 1024 * 1024, 0x42)).Serialise());
  FrameAssembler assembler;
  for (size_t at = 0; at < big.size(); at += 64 * 1024) {
    const size_t end = std::min(big.size(), at + 64 * 1024);
    const auto room = assembler.Reserve(64 * 1024);
    std::copy(big.begin() + static_cast<long>(at), big.begin() + static_cast<long>(end), room.begin());
    assembler.Commit(end - at);
    // Room for the whole frame is taken once its length is known, not by doubling past it.
    EXPECT_LE(assembler.Capacity(), big.size() + 64 * 1024);
  }
  Bytes payload;
  ASSERT_EQ(assembler.Next(payload), FrameAssembler::Result::kFrame);
  EXPECT_EQ(payload.size(), big.size() - kFrameHeaderSize);
  // Taking the frame shrinks the buffer back to the kept capacity or below.
  EXPECT_LE(assembler.Capacity(), kKeptBufferCapacity);

  assembler.Append(Slice(big, 0, 1024 * 1024));
  assembler.Reset();
  // Reset frees everything, even with 1 MiB still buffered.
  EXPECT_EQ(assembler.Capacity(), 0u);
}

// When the start of the next frame arrived behind a large one, taking the large one still gives
// its room back.
TEST(FrameAssembler, GivesBackTheRoomOfALargeFrameWithTheNextOneBehindIt) {
  Bytes stream = EncodeFrame(ProtocolMessage(2, 300, Bytes(4 * 1024 * 1024, 0x42)).Serialise());
  const size_t large = stream.size();
  const Bytes next = EncodeFrame(VersionAnswer().Serialise());
  stream.insert(stream.end(), next.begin(), next.end());
  FrameAssembler assembler;
  // Five bytes of the second frame arrive in the same read as the whole first frame.
  assembler.Append(Slice(stream, 0, large + 5));
  Bytes payload;
  ASSERT_EQ(assembler.Next(payload), FrameAssembler::Result::kFrame);
  // Those five bytes survive the shrink after the first frame is taken.
  EXPECT_EQ(assembler.Buffered(), 5u);
  EXPECT_LE(assembler.Capacity(), kKeptBufferCapacity);
  assembler.Append(Slice(stream, large + 5, stream.size()));
  ASSERT_EQ(assembler.Next(payload), FrameAssembler::Result::kFrame);
  EXPECT_EQ(payload, VersionAnswer().Serialise());
}

// The cap starts at 10, so only a header-only message fits; raising and then lowering it changes
// which of the same 14-byte payloads is accepted.
TEST(FrameAssembler, ACapSetLaterAppliesToTheNextFrame) {
  FrameAssembler assembler(kMessageHeaderSize);
  assembler.Append(kEmptyFrame);
  Bytes payload;
  EXPECT_EQ(assembler.Next(payload), FrameAssembler::Result::kFrame);
  assembler.SetMaxPayload(kMaxFramePayload);
  assembler.Append(kVersionFrame);
  EXPECT_EQ(assembler.Next(payload), FrameAssembler::Result::kFrame);
  assembler.SetMaxPayload(kMessageHeaderSize);
  assembler.Append(kVersionFrame);
  EXPECT_EQ(assembler.Next(payload), FrameAssembler::Result::kBroken);
}

TEST(ProtocolMessage, FrameIsTheSerialisedFormInsideAFrame) {
  // Covers a default message, a small one and one whose data is 70000 bytes long.
  for (const ProtocolMessage& m : {ProtocolMessage(), VersionAnswer(), ProtocolMessage(2, 300, Bytes(70000, 9))}) {
    const Bytes frame = m.Frame();
    EXPECT_EQ(frame, EncodeFrame(m.Serialise()));
    EXPECT_EQ(frame.size(), kFrameHeaderSize + m.SerialisedSize());
  }
}

}  // namespace
}  // namespace velmora::wire
