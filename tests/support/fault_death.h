#pragma once

// What the fault tests share: a function that faults, and death-test
// predicates that compare how a child ended with how a reference child did.

// Out of the sanitizers' sight, so that the fault itself arrives; never
// inlined, so that no compiler takes a call for one that cannot fault.
#define MRV_TEST_FAULTING __attribute__((noinline, no_sanitize("address", "thread", "undefined")))

MRV_TEST_FAULTING inline int ReadNull() {
  volatile int* volatile p = nullptr;
  return *p;
}

// Keeps the status of a reference child.
inline auto Keep(int& status) {
  return [&status](int seen) {
    status = seen;
    return true;
  };
}
// Whether a child ended as the reference child kept by Keep.
inline auto SameAs(const int& status) {
  return [&status](int seen) { return seen == status; };
}
