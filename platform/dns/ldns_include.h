#pragma once
// ldns's headers define bool, false and true as macros unless <stdbool.h> came before them, which
// breaks C++ headers included afterwards. Every use of ldns includes it through this file.

// clang-format off
#include <stdbool.h>  // NOLINT(modernize-deprecated-headers): must precede ldns
#include <ldns/ldns.h>
// clang-format on
