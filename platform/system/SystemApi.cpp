/*
 * Keeps the installed system layer in an atomic pointer and falls back to one TLinuxSystemApi,
 * built on first use, when none is installed. Also tells URLs apart from file names.
 */
#include "platform/system/SystemApi.h"

#include <atomic>
#include <cctype>

#include "platform/system/LinuxSystemApi.h"

namespace {
std::atomic<TSystemApi*> gApi{nullptr};

TSystemApi& DefaultApi() {
  static TLinuxSystemApi api;
  return api;
}
}  // namespace

TSystemApi& SystemApi() {
  TSystemApi* api = gApi.load();
  return api ? *api : DefaultApi();
}

TSystemApi* SetSystemApi(TSystemApi* Api) noexcept {
  return gApi.exchange(Api);
}

bool IsUrl(const std::string& S) {
  auto lower = [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  };
  static const std::string kMailto = "mailto:";
  // The string must be strictly longer than the prefix, so a bare "mailto:" is not a URL. The
  // prefix is matched ignoring case.
  if (S.size() > kMailto.size()) {
    bool mailto = true;
    for (size_t i = 0; i < kMailto.size() && mailto; ++i)
      mailto = lower(S[i]) == kMailto[i];
    if (mailto) return true;
  }
  // scheme "://" with a scheme of two characters at least (so "C://x" is not one)
  size_t i = 0;
  auto isAlpha = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
  auto isAlnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
  if (S.empty() || !isAlpha(S[0])) return false;
  for (i = 1; i < S.size(); ++i) {
    char c = S[i];
    if (!isAlnum(c) && c != '+' && c != '-' && c != '.') break;
  }
  return i >= 2 && S.compare(i, 3, "://") == 0;
}
