#pragma once
// The command line of juxLanHosts, which shows and edits the configured list of hosts:
//   juxLanHosts                          the configured lists and the hosts that mDNS shows
//   juxLanHosts [--machine] --add H...   adds hosts to the user's (the machine's) list
//   juxLanHosts [--machine] --remove H...  removes them
//   juxLanHosts --help                   the usage, on Out
// Hosts are the same whatever their case, beyond ASCII too ("ärger" is "Ärger"): --add leaves out
// one that is there, --remove takes it out. Texts in German, as the other programs speak. Returns
// the exit code: 0 done, 1 a list could not be read or written, or its value is no text (on Err
// what failed and, where the registry says it, why: "von einem anderen Programm gesperrt",
// "Datenträger voll", …; a list that could not be read is shown empty), 2 a wrong command line
// (what is wrong and the usage on Err). --add and --remove change the list in one registry
// transaction, so that several calls at the same time all take effect; a lookup that gave up on
// another program's lock before the change went through (the registry reports it) does not make
// the call fail.

#include <iosfwd>
#include <string>
#include <vector>

class TLanBrowser;

int RunLanHostsTool(const std::vector<std::string>& Args, TLanBrowser& Browser, std::ostream& Out,
                    std::ostream& Err);
