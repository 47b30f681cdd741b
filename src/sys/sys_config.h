#pragma once

// Export macro of the platform layer. The library is built with hidden
// visibility; everything the engine calls carries MRV_SYS_API.
#if defined(MORVANE_SYS_STATIC)
#define MRV_SYS_API
#elif defined(MORVANE_SYS_BUILDING)
#define MRV_SYS_API __attribute__((visibility("default")))
#else
#define MRV_SYS_API
#endif
