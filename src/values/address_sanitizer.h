#pragma once

// DA_ADDRESS_SANITIZER is defined when the build runs under AddressSanitizer (GCC or Clang), which reserves far more
// address space than any memory ceiling allows.

#if defined(__SANITIZE_ADDRESS__)
#define DA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DA_ADDRESS_SANITIZER 1
#endif
#endif
