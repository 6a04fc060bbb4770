#include "service/engine/records/list_codec.h"

#include <algorithm>

namespace velmora::engine {

ListEncoder::ListEncoder(size_t recordBytes) {
  file_.Reserve(sizeof(uint32_t) + recordBytes);
  file_.WriteU32(0);
}

std::vector<uint8_t> ListEncoder::Finish() && {
  // The count goes in front of the records once they are all written, as the file's first bytes.
  persist::LeWriter count;
  count.WriteU32(count_);
  std::vector<uint8_t> file = file_.Take();
  std::copy(count.Bytes().begin(), count.Bytes().end(), file.begin());
  return file;
}

}  // namespace velmora::engine
