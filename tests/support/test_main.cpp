// Test main: runs only inside the registry sandbox that CTest sets up, and starts that sandbox
// empty so that no run depends on an earlier one.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
bool InsideSandbox(const char* path, const std::string& sandbox) {
  std::error_code ec;
  auto rel = std::filesystem::weakly_canonical(path, ec).lexically_relative(
      std::filesystem::weakly_canonical(sandbox, ec));
  return !ec && !rel.empty() && *rel.begin() != "..";
}
}  // namespace

int main(int argc, char** argv) {
  const char* user = std::getenv("JUX_REGISTRY_USER");
  const char* machine = std::getenv("JUX_REGISTRY_MACHINE");
  const char* sandbox = std::getenv("JUX_TEST_SANDBOX");
  if (!user || !*user || !machine || !*machine || !sandbox || !*sandbox) {
    std::fprintf(stderr,
                 "refusing to run: JUX_REGISTRY_USER, JUX_REGISTRY_MACHINE and JUX_TEST_SANDBOX "
                 "must name a test sandbox (run the tests through ctest)\n");
    return 2;
  }
  if (!InsideSandbox(user, sandbox) || !InsideSandbox(machine, sandbox)) {
    std::fprintf(stderr, "refusing to run: registry files lie outside %s\n", sandbox);
    return 2;
  }
  std::error_code ec;
  std::filesystem::remove_all(sandbox, ec);
  std::filesystem::create_directories(sandbox, ec);

  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
