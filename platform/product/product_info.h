#pragma once
// Facts about the product that more than one part of the system states: its version as texts
// show it and the address of its support, named in the User-Agent line of every HTTP request
// and in the mail it sends, and the maker's web address that ends every mail of an event.

#include <string_view>

namespace velmora::product {

inline constexpr std::string_view kVersionText = "4.3.1";
inline constexpr std::string_view kSupportAddress = "support@orrwick.example";
inline constexpr std::string_view kWebAddress = "https://www.orrwick.example/";

// The registry keys of the service and of the console, under the local machine.
inline constexpr const char* kServiceRegistryKey = "Software\\Orrwick Software\\Velmora";
inline constexpr const char* kConsoleRegistryKey = "Software\\Orrwick Software\\Tessaly";

}  // namespace velmora::product
