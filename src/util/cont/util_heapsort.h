#pragma once

// The library's one sort where an order must come out the same everywhere:
// a heap sort over the positions 0 to n - 1, built from n / 2 - 1 down to
// 0, then the maximum moved to the end n - 1 times. It is not stable, so
// which of equal items ends first is decided by exactly this procedure.
// less (i, j) compares the items at two positions, swap (i, j) exchanges
// them.
template <class Less, class Swap>
void mrv_UtilHeapSort(int n, Less less, Swap swap) {
  // Moves the item at r down within the first m positions.
  const auto siftDown = [&](int r, int m) {
    for (int k = 2 * r + 1; k < m; k = 2 * r + 1) {
      const int p = k + 1 < m && less(k, k + 1) ? k + 1 : k;
      if (!less(r, p)) return;
      swap(r, p);
      r = p;
    }
  };
  for (int r = n / 2 - 1; r >= 0; --r) siftDown(r, n);
  for (int i = n - 1; i >= 1; --i) {
    swap(i, 0);
    siftDown(0, i);
  }
}
