#include "platform/lan/LanHostsTool.h"

#include <algorithm>
#include <cctype>
#include <ostream>

#include "platform/lan/LanHosts.h"

namespace {

bool SameHost(const std::string& A, const std::string& B) {
  return std::equal(A.begin(), A.end(), B.begin(), B.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

bool Holds(const std::vector<std::string>& Hosts, const std::string& Host) {
  return std::any_of(Hosts.begin(), Hosts.end(),
                     [&](const std::string& h) { return SameHost(h, Host); });
}

void PrintList(std::ostream& Out, const char* Title, const std::vector<std::string>& Hosts) {
  Out << Title << ":\n";
  for (const std::string& host : Hosts)
    Out << "  " << host << '\n';
}

}  // namespace

int RunLanHostsTool(const std::vector<std::string>& Args, TLanBrowser& Browser, std::ostream& Out,
                    std::ostream& Err) {
  TRegRoot root = TRegRoot::CurrentUser;
  std::string command;
  std::vector<std::string> names;
  for (const std::string& arg : Args) {
    if (arg == "--machine") {
      root = TRegRoot::LocalMachine;
    } else if (arg == "--add" || arg == "--remove") {
      if (!command.empty())
        command = "twice";
      else
        command = arg;
    } else if (!command.empty()) {
      for (std::string& name : SplitLanHosts(arg))
        names.push_back(std::move(name));
    } else {
      command = "?";
    }
  }
  if (command.empty() && root == TRegRoot::CurrentUser) {
    PrintList(Out, "configured for this computer", ReadConfiguredLanHosts(TRegRoot::LocalMachine));
    PrintList(Out, "configured for this user", ReadConfiguredLanHosts(TRegRoot::CurrentUser));
    PrintList(Out, "shown by mDNS", Browser.Hosts());
    return 0;
  }
  if ((command != "--add" && command != "--remove") || names.empty()) {
    Err << "usage: juxLanHosts [[--machine] --add|--remove HOST...]\n";
    return 2;
  }
  std::vector<std::string> hosts = ReadConfiguredLanHosts(root);
  for (const std::string& name : names) {
    if (command == "--remove")
      std::erase_if(hosts, [&](const std::string& h) { return SameHost(h, name); });
    else if (!Holds(hosts, name))
      hosts.push_back(name);
  }
  if (!WriteConfiguredLanHosts(root, hosts)) {
    Err << "juxLanHosts: cannot write " << RegistryFilePath(root) << '\n';
    return 1;
  }
  return 0;
}
