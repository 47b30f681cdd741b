// A program of another project that takes morvane_util in with
// add_subdirectory.
#include <cstdio>

#include "sys/sys_alloc.h"
#include "sys/sys_env.h"

int main() {
  char* info = mrv_SysAllocOsInfo();
  std::printf("morvane_sys on %s\n", info);
  mrv_SysFreeFunc(info);
  return 0;
}
