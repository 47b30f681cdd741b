// Runs a fuzz target over every file of the given directories (in name
// order), so that the seed corpus and the inputs that once failed are
// checked by the normal test run, with whatever sanitizer the build uses.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

int ReplayFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return 1;
  }
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(file), {}};
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int failures = 0;
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path dir(argv[i]);
    // A target may have no regression inputs yet, and git keeps no empty folders.
    if (!std::filesystem::is_directory(dir)) {
      std::printf("%s: none\n", argv[i]);
      continue;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
      failures += ReplayFile(path);
      ++count;
    }
    std::printf("%s: %zu inputs\n", argv[i], files.size());
  }
  std::printf("%d inputs replayed\n", count);
  return failures == 0 ? 0 : 1;
}
