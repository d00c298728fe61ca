#pragma once
// The computers of the local network: the ones that announce themselves by mDNS (behind one
// interface, so that tests put a fake in its place; the default asks Avahi, AvahiLanBrowser.h)
// and the ones a list in the settings names, for hosts that mDNS does not show.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/registry/Registry.h"

// The configured list: a text value under this key of the machine's settings (every user) and
// of the user's, host names separated by ";", "," or white space.
inline constexpr const char* LanHostsKey = "Software\\Zolm\\LanComputers";
inline constexpr const char* LanHostsValue = "Hosts";

class TLanBrowser {
 public:
  virtual ~TLanBrowser() = default;
  // Host names that the network announces, in the order found, each once; empty when nobody
  // answers. May run the thread's event loop for a short, bounded time.
  virtual std::vector<std::string> Hosts() = 0;
};

// The browser in use; never null.
TLanBrowser& LanBrowser();

// Installs Browser (nullptr restores the default) and returns the previous one (nullptr when that
// was the default). The caller keeps ownership and keeps Browser alive while installed.
TLanBrowser* SetLanBrowser(TLanBrowser* Browser) noexcept;

// The host names of a configured list: split at ";", "," and white space, a leading "\\" taken
// off, empty parts left out.
std::vector<std::string> SplitLanHosts(const std::string& Text);

// The list of one root; empty when the value is missing or not a text.
std::vector<std::string> ReadConfiguredLanHosts(TRegRoot Root);
// Replaces the list of one root (an empty list removes the value); false when it cannot be
// written.
bool WriteConfiguredLanHosts(TRegRoot Root, const std::vector<std::string>& Hosts);

enum class TLanHostsEdit : uint8_t {
  Done,
  Failed,   // the list could not be read or written
  NotText,  // the value is there but no text; it is left as it is
};
// Reads the list of one root, lets Edit change it and writes it back (an empty list removes the
// value) in one registry transaction, so that what other programs change meanwhile is neither
// lost nor makes this change lost. Edit must not use the registry.
TLanHostsEdit EditConfiguredLanHosts(TRegRoot Root,
                                     const std::function<void(std::vector<std::string>&)>& Edit);

// The machine's list, then the user's.
std::vector<std::string> ConfiguredLanHosts();
