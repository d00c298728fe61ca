#pragma once
// Two hand-offs to the world outside the program: the computers of the local network (the host
// search starts from them), and an e-mail prepared for the user's mail program, which shows it
// for editing and sending.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QWidget;

// Clears List and fills it with the computers of the network, each as "\\" + host name: the ones
// that mDNS shows, then the ones of the configured list (platform/lan/LanHosts.h), each once
// (ignoring case). Nothing is reported; where nobody answers the list stays empty.
void EnumLanComputers(std::vector<std::string>& List);

// The mail program, found in PATH.
inline constexpr const char* MailProgram = "xdg-email";
// How long SendEMail waits for the mail program's answer. It fails within a moment when the
// desktop has no mail program; one that is still busy then is opening the mail and counts as done
// (some mail programs keep it waiting until they are closed).
inline constexpr std::chrono::milliseconds MailProgramWait{10000};

// Mail is a list of "name=value" lines (names ignore case, the first line of a name counts):
//   to               the recipient; missing or empty: none
//   attachment0, 1.. full paths of files to attach; counting stops at the first missing or empty
//   subject, body    subject line and message text
// The mail program's arguments for Mail (texts as UTF-8).
std::vector<std::string> MailProgramArguments(const std::vector<std::string>& Mail);

// Runs the mail program with Mail and waits (at most MailProgramWait) for its exit status. The
// program's windows are disabled meanwhile and enabled again afterwards. Returns 0 when it took
// the mail; 2 when it could not be started or ended with another status than 0 (after the box
// "Error"), or the mail could not be prepared (reported as "SendEMail: " + message). Window is
// the window the mail is sent for; the mail program is a program of its own and gets no parent.
// Answered, when given, runs once the mail program has answered (or could not start), before the
// box: a caller's "please wait" goes away there.
int32_t SendEMail(QWidget* Window, const std::vector<std::string>& Mail,
                  const std::function<void()>& Answered = {});
