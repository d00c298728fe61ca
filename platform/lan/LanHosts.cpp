#include "platform/lan/LanHosts.h"

#include <atomic>
#include <cctype>

#include "platform/lan/AvahiLanBrowser.h"

namespace {

std::atomic<TLanBrowser*> gBrowser{nullptr};

TLanBrowser& DefaultBrowser() {
  static TAvahiLanBrowser browser;
  return browser;
}

bool IsSeparator(char c) {
  return c == ';' || c == ',' || std::isspace(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

TLanBrowser& LanBrowser() {
  TLanBrowser* browser = gBrowser.load();
  return browser ? *browser : DefaultBrowser();
}

TLanBrowser* SetLanBrowser(TLanBrowser* Browser) noexcept {
  return gBrowser.exchange(Browser);
}

std::vector<std::string> SplitLanHosts(const std::string& Text) {
  std::vector<std::string> hosts;
  size_t i = 0;
  while (i < Text.size()) {
    while (i < Text.size() && IsSeparator(Text[i]))
      ++i;
    size_t end = i;
    while (end < Text.size() && !IsSeparator(Text[end]))
      ++end;
    std::string host = Text.substr(i, end - i);
    // written the way the network lists computers, or as a plain name
    if (host.rfind("\\\\", 0) == 0) host.erase(0, 2);
    if (!host.empty()) hosts.push_back(std::move(host));
    i = end;
  }
  return hosts;
}

std::vector<std::string> ReadConfiguredLanHosts(TRegRoot Root) {
  TRegistry reg(KEY_READ);
  reg.SetRootKey(Root);
  if (!reg.OpenKeyReadOnly(LanHostsKey)) return {};
  const auto text = reg.ReadString(LanHostsValue);
  return text ? SplitLanHosts(*text) : std::vector<std::string>{};
}

bool WriteConfiguredLanHosts(TRegRoot Root, const std::vector<std::string>& Hosts) {
  TRegistry reg(KEY_ALL_ACCESS);
  reg.SetRootKey(Root);
  if (Hosts.empty()) {
    if (!reg.OpenKey(LanHostsKey, false)) return true;  // no key, no list
    return !reg.ValueExists(LanHostsValue) || reg.DeleteValue(LanHostsValue);
  }
  if (!reg.OpenKey(LanHostsKey, true)) return false;
  std::string text;
  for (const std::string& host : Hosts) {
    if (!text.empty()) text += ';';
    text += host;
  }
  return reg.WriteString(LanHostsValue, text);
}

std::vector<std::string> ConfiguredLanHosts() {
  std::vector<std::string> hosts = ReadConfiguredLanHosts(TRegRoot::LocalMachine);
  for (std::string& host : ReadConfiguredLanHosts(TRegRoot::CurrentUser))
    hosts.push_back(std::move(host));
  return hosts;
}
