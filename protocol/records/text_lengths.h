#pragma once
// The longest texts the item records hold, in characters without their terminating zero: what
// the console stores from its edits (256-byte fields for names, URLs and credentials, a 100-byte
// one for the host of a ping or greeting check).

namespace velmora::records {

// Account, IP detection method and notifier names, and an account's type text.
inline constexpr int kMaxNameText = 255;
// The URL, user name and password of a link check.
inline constexpr int kMaxUrlText = 255;
// The target of a ping or greeting check.
inline constexpr int kMaxHostText = 99;

}  // namespace velmora::records
