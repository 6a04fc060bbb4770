#pragma once
// The two directions of a record's layout. Each record type lists its fields once, in layout
// order, as calls of Field on a stream; the same list reads with a FieldReader and writes with a
// FieldWriter, so reading and writing cannot disagree about the order.
//
// FieldReader reads until the data runs out. The first field that cannot be read whole, and every
// field after it, keep the values they had (a fresh record's defaults), and the rest of the data
// is used up: a stream that ran dry gives nothing more, so the records that a list file promises
// beyond its data come out with their defaults.

#include <cstddef>
#include <cstdint>

#include "platform/persist/le_reader.h"
#include "platform/persist/le_writer.h"
#include "protocol/records/byte_string.h"

namespace velmora::records {

class FieldReader {
 public:
  explicit FieldReader(persist::LeReader& reader) : reader_(reader) {}

  template <typename Value>
  FieldReader& Field(Value& field) {
    if (complete_ && !ReadOne(field)) {
      complete_ = false;
      reader_.Skip(reader_.Remaining());
    }
    return *this;
  }

  // True while every field so far was read whole.
  bool Complete() const { return complete_; }

 private:
  bool ReadOne(uint8_t& field) { return reader_.ReadU8(field); }
  bool ReadOne(uint16_t& field) { return reader_.ReadU16(field); }
  bool ReadOne(uint32_t& field) { return reader_.ReadU32(field); }
  bool ReadOne(int32_t& field) { return reader_.ReadI32(field); }
  bool ReadOne(ByteString& field) { return field.Read(reader_); }

  persist::LeReader& reader_;
  bool complete_ = true;
};

class FieldWriter {
 public:
  explicit FieldWriter(persist::LeWriter& writer) : writer_(writer) {}

  FieldWriter& Field(uint8_t field) {
    writer_.WriteU8(field);
    return *this;
  }
  FieldWriter& Field(uint16_t field) {
    writer_.WriteU16(field);
    return *this;
  }
  FieldWriter& Field(uint32_t field) {
    writer_.WriteU32(field);
    return *this;
  }
  FieldWriter& Field(int32_t field) {
    writer_.WriteI32(field);
    return *this;
  }
  FieldWriter& Field(const ByteString& field) {
    field.Write(writer_);
    return *this;
  }

 private:
  persist::LeWriter& writer_;
};

// Counts the bytes that a FieldWriter would write, so a writer can be sized before it writes.
class FieldSizer {
 public:
  FieldSizer& Field(uint8_t) { return Add(sizeof(uint8_t)); }
  FieldSizer& Field(uint16_t) { return Add(sizeof(uint16_t)); }
  FieldSizer& Field(uint32_t) { return Add(sizeof(uint32_t)); }
  FieldSizer& Field(int32_t) { return Add(sizeof(int32_t)); }
  FieldSizer& Field(const ByteString& field) {
    return Add(sizeof(int32_t) + (field.HasBytes() ? static_cast<size_t>(field.Length()) : 0));
  }

  size_t Size() const { return size_; }

 private:
  FieldSizer& Add(size_t bytes) {
    size_ += bytes;
    return *this;
  }
  size_t size_ = 0;
};

// Reads or writes `fields` through `layout`, a callable (fields, stream) that names every field in
// layout order. Reading answers whether every field was there.
template <typename Fields, typename Layout>
bool ReadLayout(persist::LeReader& reader, Fields& fields, const Layout& layout) {
  FieldReader stream(reader);
  layout(fields, stream);
  return stream.Complete();
}

template <typename Fields, typename Layout>
void WriteLayout(persist::LeWriter& writer, const Fields& fields, const Layout& layout) {
  FieldWriter stream(writer);
  layout(fields, stream);
}

// The number of bytes WriteLayout writes for `fields`.
template <typename Fields, typename Layout>
size_t LayoutSize(const Fields& fields, const Layout& layout) {
  FieldSizer stream;
  layout(fields, stream);
  return stream.Size();
}

}  // namespace velmora::records
