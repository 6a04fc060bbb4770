#pragma once
// The console password as the service keeps it: a salted PBKDF2-SHA256 hash text, so that the
// settings file never holds the password itself. Values stored by older versions are plain
// texts; they still verify, and the caller stores them hashed afterwards.

#include <string>
#include <string_view>

namespace velmora::engine {

inline constexpr std::string_view kPasswordHashPrefix = "$pbkdf2-sha256$";
// Stored in place of a password that could not be read back: it matches no password, so the
// console stays locked out instead of falling back to the empty password.
inline constexpr std::string_view kLockedPassword = "$locked$";

// True when `stored` is a whole hash text: the marker, the iterations, the salt and the hash.
bool IsPasswordHash(std::string_view stored);
// True when `stored` has the look of a hash text but does not parse as one: its marker with a
// byte or two changed, or the marker intact or not in front of the hash's body, with a part that
// does not read. No password that anyone types looks like this; such a value is a hash that was
// damaged, never an old plain password.
bool IsDamagedPasswordHash(std::string_view stored);
bool IsLockedPassword(std::string_view stored);
// A new salted hash of `password`; the empty password is stored as the empty text.
std::string HashPassword(std::string_view password);
// Compares in constant time (for a given stored value); works for hash texts and plain values;
// the locked value and a damaged hash text match nothing. Hashes are computed one at a time in the process, so that
// a crowd of password guesses cannot occupy every core.
bool VerifyPassword(std::string_view stored, std::string_view candidate);

}  // namespace velmora::engine
