#pragma once
// The one address of this computer the service listens on, from JUX_ADMIN_LISTEN_ADDRESS. A
// setting that would let it listen elsewhere than asked is refused, never widened to every
// address: the setting is there to narrow who reaches the service.

#include <functional>
#include <string>
#include <vector>

class QHostInfo;

inline constexpr const char* ListenAddressVariable = "JUX_ADMIN_LISTEN_ADDRESS";

struct TListenAddress {
  // The address to listen on, as the socket takes it; empty: every address.
  std::string Address;
  // Why the setting is refused, in German, naming the variable and its value; empty when taken.
  std::string Refusal;
};

// What the resolver says of a host name: the addresses it stands for, in the resolver's order
// (none when the name is unknown), or why it could not say (it did not answer), in German.
struct TNameLookupResult {
  std::vector<std::string> Addresses;
  std::string Failure;
};
using TNameLookup = std::function<TNameLookupResult(const std::string& Name)>;

// Setting: the variable's value. Empty: every address; so are the wildcards "0.0.0.0" and "::"
// (asked for in so many words). An IP address is taken when it is one of Local (this computer's
// addresses, a link-local one with its interface as its scope) or a loopback address; one written
// with a scope only with its own interface's ("fe80::1%lo" is not eth0's fe80::1); broadcast,
// multicast and any other address are refused, and IPv4 only in its full form (four decimal
// numbers: "127.1" and "0" are refused). Anything else is a host name, looked up with Lookup: of
// its addresses that are this computer's, the first IPv4 one is taken, else the first IPv6 one
// ("localhost" is 127.0.0.1 even where ::1 comes first), so that the name's usual address is the
// one listened on; a resolver that does not answer is a refusal that says so.
TListenAddress ChooseListenAddress(const std::string& Setting,
                                   const std::vector<std::string>& Local,
                                   const TNameLookup& Lookup);

// What Qt's resolver said, as ChooseListenAddress takes it: only a name the resolver knows not to
// exist has no addresses and no failure; any other error (no answer, no resolver) is a failure.
TNameLookupResult NameLookupResultOf(const QHostInfo& Info);

// The same with this computer's addresses (QNetworkInterface) and its resolver (QHostInfo); a
// numeric scope is the interface of that index.
TListenAddress ListenAddressFromSetting(const std::string& Setting);
