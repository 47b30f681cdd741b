#pragma once

#include <cstddef>

#include "sys/sys_config.h"

// Allocator hooks. Every allocation of the library goes through one of these
// variables, so an application (or a test) can replace them. The defaults
// never return null: when memory runs out they call mrv_SysBadAllocFunc.
//
// mrv_SysMallocFunc / mrv_SysFreeFunc         raw blocks (string entries, texts
//                                             handed out by the platform layer)
// mrv_SysNewFunc / mrv_SysDeleteFunc           single objects
// mrv_SysNewArrayFunc / mrv_SysDeleteArrayFunc arrays
// mrv_SysBadAllocFunc                          an impossible size or no memory;
//                                             must not return (the default
//                                             writes a message to standard
//                                             error and aborts)

typedef void* (*mrv_SysAllocHook)(size_t size);
typedef void (*mrv_SysFreeHook)(void* block);
typedef void (*mrv_SysBadAllocHook)();

extern MRV_SYS_API mrv_SysAllocHook mrv_SysMallocFunc;
extern MRV_SYS_API mrv_SysFreeHook mrv_SysFreeFunc;
extern MRV_SYS_API mrv_SysAllocHook mrv_SysNewFunc;
extern MRV_SYS_API mrv_SysFreeHook mrv_SysDeleteFunc;
extern MRV_SYS_API mrv_SysAllocHook mrv_SysNewArrayFunc;
extern MRV_SYS_API mrv_SysFreeHook mrv_SysDeleteArrayFunc;
extern MRV_SYS_API mrv_SysBadAllocHook mrv_SysBadAllocFunc;

// Calls mrv_SysBadAllocFunc and aborts should a replaced hook return after all.
[[noreturn]] MRV_SYS_API void mrv_SysBadAlloc();
