// A module of another build: it announces its identification while it is
// loaded, as the library does, and must never get as far as main.

#include <cstdio>

#include "sys/sys_env.h"

namespace {

struct Announce {
  Announce() { mrv_SysVersionCheckWith("programs/version_mismatch", "morvane_c000x00u_fother"); }
};
const Announce s_announce;

}  // namespace

int main() {
  std::puts("main ran");
  return 0;
}
