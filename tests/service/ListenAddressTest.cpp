// Which address JUX_ADMIN_LISTEN_ADDRESS has the service listen on, on a computer and a resolver
// of the test's: one address of this computer or every one asked for in so many words; anything
// else is refused, never widened.

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QHostInfo>

#include <map>
#include <string>
#include <vector>

#include "service/ListenAddress.h"

namespace {

const std::vector<std::string> kLocal = {"127.0.0.1", "::1", "10.1.2.3", "fd00::5", "fe80::1%eth0"};

const std::map<std::string, std::vector<std::string>> kNames = {
    {"localhost", {"::1", "127.0.0.1"}},
    {"nur6", {"fd00::5"}},
    {"mehrere", {"192.0.2.9", "fd00::5", "10.1.2.3"}},
    {"fremd", {"192.0.2.9", "2001:db8::1"}},
    {"jeder", {"0.0.0.0", "::"}},
    {"abgebildet", {"::ffff:10.1.2.3"}},
    {"rundruf", {"255.255.255.255", "224.0.0.1"}},
};

TEST(ListenAddress, OneAddressOfThisComputerOrEveryOneAskedFor) {
  const std::string var = "JUX_ADMIN_LISTEN_ADDRESS ";
  const struct {
    const char* setting;
    const char* address;
    std::string refusal;
    bool lookedUp;
  } cases[] = {
      {"", "", "", false},
      {"0.0.0.0", "", "", false},
      {"::", "", "", false},
      {"0:0::0", "", "", false},
      {"10.1.2.3", "10.1.2.3", "", false},
      {"fd00::5", "fd00::5", "", false},
      {"FD00:0::5", "fd00::5", "", false},
      {"::1", "::1", "", false},
      // the interface's scope, without which a link-local address cannot be bound
      {"fe80::1", "fe80::1%eth0", "", false},
      {"fe80::1%eth0", "fe80::1%eth0", "", false},
      // written with another interface's scope it is not this computer's as written
      {"fe80::1%lo", "", var + "\"fe80::1%lo\" ist keine Adresse dieses Rechners", false},
      // the whole loopback net is this computer's
      {"127.0.0.2", "127.0.0.2", "", false},
      {"::ffff:10.1.2.3", "10.1.2.3", "", false},
      {"10.1.2.4", "", var + "\"10.1.2.4\" ist keine Adresse dieses Rechners", false},
      {"2001:db8::1", "", var + "\"2001:db8::1\" ist keine Adresse dieses Rechners", false},
      {"255.255.255.255", "",
       var + "\"255.255.255.255\" ist eine Broadcast-Adresse, keine Adresse dieses Rechners",
       false},
      {"224.0.0.1", "",
       var + "\"224.0.0.1\" ist eine Multicast-Adresse, keine Adresse dieses Rechners", false},
      {"ff02::1", "", var + "\"ff02::1\" ist eine Multicast-Adresse, keine Adresse dieses Rechners",
       false},
      // what the resolver would read as an address, but nobody writes on purpose
      {"0", "", var + "\"0\" ist keine gültige IP-Adresse", false},
      {"127.1", "", var + "\"127.1\" ist keine gültige IP-Adresse", false},
      {"0x7f.0.0.1", "", var + "\"0x7f.0.0.1\" ist keine gültige IP-Adresse", false},
      {"010.1.2.3", "", var + "\"010.1.2.3\" ist keine gültige IP-Adresse", false},
      {" 10.1.2.3", "", var + "\" 10.1.2.3\" ist keine gültige IP-Adresse", false},
      {"256.1.1.1", "", var + "\"256.1.1.1\" ist keine gültige IP-Adresse", false},
      {"10.1.2.3:8585", "", var + "\"10.1.2.3:8585\" ist keine gültige IP-Adresse", false},
      {"[::1]", "", var + "\"[::1]\" ist keine gültige IP-Adresse", false},
      // names: the first IPv4 address of this computer's, else the first IPv6 one
      {"localhost", "127.0.0.1", "", true},
      {"mehrere", "10.1.2.3", "", true},
      {"nur6", "fd00::5", "", true},
      {"abgebildet", "10.1.2.3", "", true},
      {"fremd", "", var + "\"fremd\" nennt keine Adresse dieses Rechners (192.0.2.9, 2001:db8::1)",
       true},
      // a name never stands for every address
      {"jeder", "", var + "\"jeder\" nennt keine Adresse dieses Rechners (0.0.0.0, ::)", true},
      {"rundruf", "",
       var + "\"rundruf\" nennt keine Adresse dieses Rechners (255.255.255.255, 224.0.0.1)", true},
      {"unbekannt", "",
       var + "\"unbekannt\" ist weder eine IP-Adresse noch ein bekannter Rechnername", true},
      // a resolver that does not answer is not a name that is unknown
      {"stumm", "", var + "\"stumm\" lässt sich nicht nachschlagen: keine Antwort", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    std::vector<std::string> asked;
    const TListenAddress chosen =
        ChooseListenAddress(c.setting, kLocal, [&](const std::string& Name) {
          asked.push_back(Name);
          if (Name == "stumm") return TNameLookupResult{{}, "keine Antwort"};
          const auto it = kNames.find(Name);
          return TNameLookupResult{it == kNames.end() ? std::vector<std::string>{} : it->second,
                                   {}};
        });
    EXPECT_EQ(chosen.Address, c.address);
    EXPECT_EQ(chosen.Refusal, c.refusal);
    EXPECT_EQ(asked, c.lookedUp ? std::vector<std::string>{c.setting} : std::vector<std::string>{})
        << "only a name goes to the resolver";
  }
}

// Qt's answer as the choice takes it: only a name the resolver knows not to exist is "unknown";
// a resolver that gives no answer must not be reported as a wrong name.
TEST(ListenAddress, WhatTheResolverSaidIsAnUnknownNameOnlyWhenItSaidSo) {
  const struct {
    QHostInfo::HostInfoError error;
    QList<QHostAddress> addresses;
    std::vector<std::string> expected;
    std::string failure;
  } cases[] = {
      {QHostInfo::NoError,
       {QHostAddress("192.168.1.5"), QHostAddress("::1")},
       {"192.168.1.5", "::1"},
       ""},
      {QHostInfo::HostNotFound, {}, {}, ""},
      {QHostInfo::UnknownError, {}, {}, "der Namensdienst antwortet nicht (Zeitüberschreitung)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.error));
    QHostInfo info;
    info.setError(c.error);
    info.setErrorString(QStringLiteral("Zeitüberschreitung"));
    info.setAddresses(c.addresses);
    const TNameLookupResult result = NameLookupResultOf(info);
    EXPECT_EQ(result.Addresses, c.expected);
    EXPECT_EQ(result.Failure, c.failure);
  }
}

}  // namespace
