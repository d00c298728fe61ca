#include "service/ListenAddress.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>

#include <optional>

namespace {

TListenAddress Refused(const std::string& Setting, const std::string& Why) {
  return {{}, std::string(ListenAddressVariable) + " \"" + Setting + "\" " + Why};
}

// An IPv4 address written as IPv6 (::ffff:a.b.c.d) is that IPv4 address: a socket bound to the
// IPv6 form would not take IPv4 clients everywhere.
QHostAddress Plain(const QHostAddress& Address) {
  if (Address.protocol() != QAbstractSocket::IPv6Protocol) return Address;
  bool v4 = false;
  const quint32 ip4 = Address.toIPv4Address(&v4);
  return v4 ? QHostAddress(ip4) : Address;
}

// The address as the socket is to take it when it is this computer's: the whole loopback net is
// (Linux binds any of it), other addresses only as an interface has them (with the interface's
// scope, which a link-local address needs to be bound).
std::optional<std::string> OfThisComputer(const QHostAddress& Address,
                                          const std::vector<std::string>& Local) {
  if (Address.isLoopback()) return Address.toString().toStdString();
  // Qt compares the addresses alone; written with a scope, the address is that interface's only
  const QString scope = Address.scopeId();
  for (const std::string& text : Local) {
    const QHostAddress local = Plain(QHostAddress(QString::fromStdString(text)));
    if (local.isNull() || local != Address) continue;
    if (!scope.isEmpty() && local.scopeId() != scope) continue;
    return local.toString().toStdString();
  }
  return std::nullopt;
}

bool IsWildcard(const QHostAddress& Address) {
  return Address == QHostAddress(QHostAddress::AnyIPv4) ||
         Address == QHostAddress(QHostAddress::AnyIPv6);
}

TListenAddress FromAddress(const std::string& Setting, const std::vector<std::string>& Local) {
  QHostAddress address;
  const QString text = QString::fromStdString(Setting);
  // The resolver also reads "0" as 0.0.0.0 and "192.168.1" as 192.168.0.1: nobody means that,
  // and the first would open every address.
  const bool written =
      address.setAddress(text) && (address.protocol() == QAbstractSocket::IPv4Protocol
                                       ? address.toString() == text
                                       : Setting.find_first_of(" \t\r\n") == std::string::npos);
  if (!written) return Refused(Setting, "ist keine gültige IP-Adresse");
  address = Plain(address);
  if (IsWildcard(address)) return {};
  if (address.isBroadcast())
    return Refused(Setting, "ist eine Broadcast-Adresse, keine Adresse dieses Rechners");
  if (address.isMulticast())
    return Refused(Setting, "ist eine Multicast-Adresse, keine Adresse dieses Rechners");
  if (const auto own = OfThisComputer(address, Local)) return {*own, {}};
  return Refused(Setting, "ist keine Adresse dieses Rechners");
}

TListenAddress FromName(const std::string& Setting, const std::vector<std::string>& Local,
                        const TNameLookup& Lookup) {
  const TNameLookupResult result = Lookup(Setting);
  if (!result.Failure.empty())
    return Refused(Setting, "lässt sich nicht nachschlagen: " + result.Failure);
  const std::vector<std::string>& found = result.Addresses;
  if (found.empty())
    return Refused(Setting, "ist weder eine IP-Adresse noch ein bekannter Rechnername");
  std::optional<std::string> v4, v6;
  for (const std::string& text : found) {
    const QHostAddress address = Plain(QHostAddress(QString::fromStdString(text)));
    const auto own = OfThisComputer(address, Local);
    if (!own) continue;
    std::optional<std::string>& first =
        address.protocol() == QAbstractSocket::IPv4Protocol ? v4 : v6;
    if (!first) first = own;
  }
  if (v4) return {*v4, {}};
  if (v6) return {*v6, {}};
  std::string addresses;
  for (const std::string& text : found)
    addresses += (addresses.empty() ? "" : ", ") + text;
  return Refused(Setting, "nennt keine Adresse dieses Rechners (" + addresses + ")");
}

}  // namespace

TListenAddress ChooseListenAddress(const std::string& Setting,
                                   const std::vector<std::string>& Local,
                                   const TNameLookup& Lookup) {
  if (Setting.empty()) return {};
  // No host name is all digits and dots or holds a colon: such a setting is an address, and a
  // faulty one is not sent to the resolver.
  if (Setting.find(':') != std::string::npos ||
      Setting.find_first_not_of("0123456789.") == std::string::npos ||
      QHostAddress().setAddress(QString::fromStdString(Setting)))
    return FromAddress(Setting, Local);
  return FromName(Setting, Local, Lookup);
}

TNameLookupResult NameLookupResultOf(const QHostInfo& Info) {
  TNameLookupResult result;
  if (Info.error() == QHostInfo::NoError) {
    for (const QHostAddress& address : Info.addresses())
      result.Addresses.push_back(address.toString().toStdString());
  } else if (Info.error() != QHostInfo::HostNotFound) {
    result.Failure = "der Namensdienst antwortet nicht (" + Info.errorString().toStdString() + ")";
  }
  return result;
}

TListenAddress ListenAddressFromSetting(const std::string& Setting) {
  std::vector<std::string> local;
  for (const QHostAddress& address : QNetworkInterface::allAddresses())
    local.push_back(address.toString().toStdString());
  // a numeric scope names the interface by its index
  std::string setting = Setting;
  if (const auto percent = setting.rfind('%'); percent != std::string::npos) {
    bool number = false;
    const int index = QString::fromStdString(setting.substr(percent + 1)).toInt(&number);
    const QString name = number ? QNetworkInterface::interfaceNameFromIndex(index) : QString();
    if (!name.isEmpty()) setting = setting.substr(0, percent + 1) + name.toStdString();
  }
  TListenAddress chosen = ChooseListenAddress(setting, local, [](const std::string& Name) {
    return NameLookupResultOf(QHostInfo::fromName(QString::fromStdString(Name)));
  });
  // the refusal names the setting as it was written
  if (const std::string quoted = "\"" + setting + "\"";
      setting != Setting && chosen.Refusal.find(quoted) != std::string::npos)
    chosen.Refusal.replace(chosen.Refusal.find(quoted), quoted.size(), "\"" + Setting + "\"");
  return chosen;
}
