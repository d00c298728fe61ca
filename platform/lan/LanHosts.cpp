/*
 * Chooses the network browser that lists nearby computers, and reads and writes the configured
 * host list kept as one text value, LanHostsValue under LanHostsKey. The browser is the one last
 * set with SetLanBrowser, or the Avahi browser when none is set. Stored text is split into host
 * names by SplitLanHosts and joined back with ';' by JoinLanHosts. A list is read per registry
 * root, and ConfiguredLanHosts joins the machine's and the user's lists.
 */
#include "platform/lan/LanHosts.h"

#include <atomic>
#include <cctype>

#include "platform/lan/AvahiLanBrowser.h"

namespace {

// Null means the default browser; SetLanBrowser swaps it atomically.
std::atomic<TLanBrowser*> gBrowser{nullptr};

TLanBrowser& DefaultBrowser() {
  // Built on the first call that finds no browser set.
  static TAvahiLanBrowser browser;
  return browser;
}

bool IsSeparator(char c) {
  return c == ';' || c == ',' || std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string JoinLanHosts(const std::vector<std::string>& Hosts) {
  std::string text;
  for (const std::string& host : Hosts) {
    if (!text.empty()) text += ';';
    text += host;
  }
  return text;
}

}  // namespace

TLanBrowser& LanBrowser() {
  TLanBrowser* browser = gBrowser.load();
  return browser ? *browser : DefaultBrowser();
}

// Gives back the browser set before, so that a caller can put it back.
TLanBrowser* SetLanBrowser(TLanBrowser* Browser) noexcept {
  return gBrowser.exchange(Browser);
}

// Example: the text \\pc01; pc02,,pc03 gives pc01, pc02, pc03; a run of separators gives no empty
// name.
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
    // A word that was only the two backslashes is empty here and dropped.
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
  // An empty list removes the value rather than writing empty text; a missing key already counts
  // as done.
  if (Hosts.empty()) {
    if (!reg.OpenKey(LanHostsKey, false)) return true;  // no key, no list
    return !reg.ValueExists(LanHostsValue) || reg.DeleteValue(LanHostsValue);
  }
  if (!reg.OpenKey(LanHostsKey, true)) return false;
  return reg.WriteString(LanHostsValue, JoinLanHosts(Hosts));
}

TLanHostsEdit EditConfiguredLanHosts(TRegRoot Root,
                                     const std::function<void(std::vector<std::string>&)>& Edit) {
  TRegistry reg(KEY_ALL_ACCESS);
  reg.SetRootKey(Root);
  if (!reg.OpenKey(LanHostsKey, true)) return TLanHostsEdit::Failed;
  bool notText = false;
  const bool done =
      reg.UpdateRaw(LanHostsValue, [&](std::optional<std::pair<uint32_t, std::string>>& Value) {
        if (Value && Value->first != REG_SZ && Value->first != REG_EXPAND_SZ) {
          notText = true;  // someone else's value: not ours to overwrite
          return false;
        }
        const std::vector<std::string> before =
            Value ? SplitLanHosts(Value->second) : std::vector<std::string>{};
        std::vector<std::string> hosts = before;
        Edit(hosts);
        if (hosts == before) return true;  // the text stays as it was written
        // An edit that empties the list removes the value.
        if (hosts.empty())
          Value.reset();
        else
          Value.emplace(REG_SZ, JoinLanHosts(hosts));
        return true;
      });
  if (done) return TLanHostsEdit::Done;
  return notText ? TLanHostsEdit::NotText : TLanHostsEdit::Failed;
}

std::vector<std::string> ConfiguredLanHosts() {
  // The machine's hosts come first, then the user's; a host in both lists shows twice.
  std::vector<std::string> hosts = ReadConfiguredLanHosts(TRegRoot::LocalMachine);
  for (std::string& host : ReadConfiguredLanHosts(TRegRoot::CurrentUser))
    hosts.push_back(std::move(host));
  return hosts;
}
