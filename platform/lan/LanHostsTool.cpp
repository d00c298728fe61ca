/*
 * Runs the juxLanHosts command line in two phases. The argument loop collects a command (the
 * literal "twice" once --add or --remove is met a second time), the root and the names, keeping
 * only the first stray argument, and Misuse judges the result; a wrong line goes to Err with the
 * usage and exit code 2. Without a command, both configured lists and then Browser's hosts are
 * printed; with one, the chosen list is edited in one transaction and the outcome becomes the exit
 * code.
 */
#include "platform/lan/LanHostsTool.h"

#include <QString>

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/lan/LanHosts.h"
#include "platform/registry/Registry.h"

namespace {

// Host names are UTF-8: "ärger" is "Ärger", as the admin program compares them.
bool SameHost(const std::string& A, const std::string& B) {
  // Both names are decoded as UTF-8 and compared with Qt's case-insensitive comparison, so the
  // match is not limited to ASCII letters.
  return QString::fromUtf8(A.data(), static_cast<qsizetype>(A.size()))
             .compare(QString::fromUtf8(B.data(), static_cast<qsizetype>(B.size())),
                      Qt::CaseInsensitive) == 0;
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

void Usage(std::ostream& S) {
  S << "Aufruf: juxLanHosts [[--machine] --add|--remove RECHNER...]\n"
    << "  ohne Option   zeigt die eingetragenen Rechner und die, die mDNS gerade zeigt\n"
    << "  --add         trägt die Rechner in die Liste dieses Benutzers ein\n"
    << "  --remove      nimmt die Rechner aus der Liste dieses Benutzers (Groß- und\n"
    << "                Kleinschreibung gelten gleich)\n"
    << "  --machine     mit --add oder --remove: die Liste dieses Computers (für alle Benutzer)\n"
    << "  --help        zeigt diesen Text\n";
}

// What is wrong with a command line; empty when it is right.
std::string Misuse(const std::string& Command, bool Machine, const std::string& Stray,
                   bool NoNames) {
  // Checked in this order, so only the first problem is reported: in "x --add --remove" the stray
  // "x" is named, not the doubled command.
  if (!Stray.empty())
    return (Stray[0] == '-' ? "Unbekannte Option: " : "Unerwartetes Argument: ") + Stray;
  if (Command == "twice") return "--add und --remove schließen einander aus.";
  if (Command.empty() && Machine) return "--machine gilt nur mit --add oder --remove.";
  if (!Command.empty() && NoNames) return "Kein Rechner angegeben.";
  return {};
}

}  // namespace

int RunLanHostsTool(const std::vector<std::string>& Args, TLanBrowser& Browser, std::ostream& Out,
                    std::ostream& Err) {
  TRegRoot root = TRegRoot::CurrentUser;
  std::string command, stray;
  std::vector<std::string> names;
  // Names count only after --add or --remove, so in "pc1 --add pc2" the "pc1" becomes the stray
  // argument, and "--add pc1;pc2" yields two names. --help returns at once, whatever came before
  // it.
  for (const std::string& arg : Args) {
    if (arg == "--help" || arg == "-h") {
      Usage(Out);
      return 0;
    }
    if (arg == "--machine") {
      root = TRegRoot::LocalMachine;
    } else if (arg == "--add" || arg == "--remove") {
      command = command.empty() ? arg : "twice";
    } else if (!command.empty() && !arg.starts_with('-')) {
      for (std::string& name : SplitLanHosts(arg))
        names.push_back(std::move(name));
    } else if (stray.empty()) {
      stray = arg;
    }
  }
  const std::string misuse = Misuse(command, root == TRegRoot::LocalMachine, stray, names.empty());
  if (!misuse.empty()) {
    Err << misuse << '\n';
    Usage(Err);
    return 2;
  }
  if (command.empty()) {
    int status = 0;
    for (const auto& [title, listRoot] :
         {std::pair{"Eingetragen für diesen Computer", TRegRoot::LocalMachine},
          std::pair{"Eingetragen für diesen Benutzer", TRegRoot::CurrentUser}}) {
      // Cleared per root so that a failure left by the machine's read is not blamed on the user's
      // list; a failed read still prints an empty section, and the mDNS part still runs.
      ClearRegistryFailure();
      PrintList(Out, title, ReadConfiguredLanHosts(listRoot));
      // a list that could not be read is shown empty, which it need not be
      if (const std::string why = RegistryFailure(); !why.empty()) {
        Err << "Fehler: " << RegistryFilePath(listRoot) << " kann nicht gelesen werden (" << why
            << ").\n";
        status = 1;
      }
    }
    PrintList(Out, "Von mDNS gezeigt", Browser.Hosts());
    return status;
  }
  // Read, change and write in one: other programs editing the list at the same time lose
  // nothing, and a list that cannot be read is never replaced.
  ClearRegistryFailure();
  const TLanHostsEdit edit = EditConfiguredLanHosts(root, [&](std::vector<std::string>& hosts) {
    for (const std::string& name : names) {
      // Applied name by name to the list as read inside the transaction: --remove drops every case
      // variant, and --add appends only names not yet held, so "--add pc1 PC1" on an empty list
      // stores just "pc1".
      if (command == "--remove")
        std::erase_if(hosts, [&](const std::string& h) { return SameHost(h, name); });
      else if (!Holds(hosts, name))
        hosts.push_back(name);
    }
  });
  if (edit == TLanHostsEdit::NotText) {
    Err << "Fehler: Der Wert " << LanHostsKey << '\\' << LanHostsValue << " in "
        << RegistryFilePath(root) << " ist kein Text; die Liste bleibt unverändert.\n";
    return 1;
  }
  if (edit != TLanHostsEdit::Done) {
    const std::string why = RegistryFailure();
    // The failure was cleared before the edit, so why is empty when the edit failed before
    // reaching the file; the reason in parentheses is then left out.
    Err << "Fehler: " << RegistryFilePath(root) << " kann nicht geschrieben werden"
        << (why.empty() ? "" : " (" + why + ")") << ".\n";
    return 1;
  }
  return 0;
}
