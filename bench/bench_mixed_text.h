#pragma once

#include <cstddef>
#include <string>

// About bytes bytes of ASCII, Latin, Greek, Cyrillic, CJK and emoji text, the
// same for every benchmark that converts or reads text.
inline std::string MakeMixedText(size_t bytes) {
  const char* pieces[] = {"The quick brown fox ",
                          "jumps over ",
                          "d\xc3\xa9j\xc3\xa0 vu ",
                          "\xce\xb1\xce\xb2\xce\xb3 ",
                          "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 ",
                          "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e ",
                          "\xf0\x9f\x98\x80 ",
                          "line\n"};
  std::string out;
  for (unsigned i = 0; out.size() < bytes; i = i * 7 + 3) out += pieces[i % 8];
  return out;
}
