#pragma once

// Build-wide settings of morvane_util. MRV_UTIL_API marks what the library
// exports; everything else stays hidden inside the shared library.
#if defined(MORVANE_UTIL_STATIC)
#define MRV_UTIL_API
#elif defined(MORVANE_UTIL_BUILDING)
#define MRV_UTIL_API __attribute__((visibility("default")))
#else
#define MRV_UTIL_API
#endif
