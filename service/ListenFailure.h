#pragma once
// Why the service's socket does not listen, in German, for its log and for the journal.

#include <QAbstractSocket>

#include <cstdint>
#include <string>

// The reason for Error on Port (Address: the one address asked for, empty for all); SystemText
// (the socket's own, English text) only where no German one fits.
std::string ListenFailureText(QAbstractSocket::SocketError Error, uint16_t Port,
                              const std::string& Address, const std::string& SystemText);
