#pragma once
// The computers that mDNS shows, asked of avahi-daemon over D-Bus: a browser for the service type
// "_workstation._tcp", which avahi-daemon publishes for every host it runs on.

#include <string>
#include <utility>

#include "platform/lan/LanHosts.h"

struct TAvahiBrowseOptions {
  // The D-Bus address of the bus to ask; "" for the system bus.
  std::string BusAddress;
  // The longest the browse may take; it ends earlier when Avahi says it has listed all it knows.
  int TimeoutMs = 2000;
};

class TAvahiLanBrowser : public TLanBrowser {
 public:
  explicit TAvahiLanBrowser(TAvahiBrowseOptions Options = {}) : FOptions(std::move(Options)) {}
  // Empty without an application object, without the bus, or where Avahi does not answer.
  std::vector<std::string> Hosts() override;

 private:
  TAvahiBrowseOptions FOptions;
};

// The host of a workstation service: avahi-daemon names it "<host> [<MAC address>]"; the host
// name goes with the service's domain ("pc01" in "local": "pc01.local"), the name by which mDNS
// resolves it. A name without the address suffix is taken whole.
std::string WorkstationHost(const std::string& ServiceName, const std::string& Domain);
