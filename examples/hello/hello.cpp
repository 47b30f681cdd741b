// A first program on morvane_util: builds a few strings and prints them.
#include <cstdio>

#include "morvane_util.h"

int main() {
  mrv_CUtilStrBuf line("Hello from ");
  line.Append("morvane_util");
  line.Append(": pi is about ");
  line.AppendDouble(3.14159, 0, 0, 2);
  line.Append(", and a quoted name reads ");
  line.Append(mrv_CUtilStrLit::QuoteQuot("say \"hi\"", false));
  const mrv_CUtilStr text(line);
  std::printf("%s\n", text.GetChars());
  return 0;
}
