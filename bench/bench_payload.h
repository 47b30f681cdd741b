#pragma once

#include "util/base/util_ptr.h"

// The small object the container benchmarks store, counted for our
// containers and held by std::shared_ptr for the peers.
struct Payload {
  int m_value;
};

class CountedPayload : public mrv_CUtilPtrBase {
 public:
  explicit CountedPayload(int value) : m_payload{value} {}
  Payload m_payload;
};
