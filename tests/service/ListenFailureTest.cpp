// The reasons the service gives when its socket does not listen: German, naming the port and,
// where one was asked for, the address.

#include <gtest/gtest.h>

#include <QAbstractSocket>

#include <string>

#include "service/ListenFailure.h"

namespace {

// The port is in every reason, and the address appears only when one is given; among these cases
// only the unknown error quotes the system's text, in parentheses.
TEST(ListenFailure, EachErrorHasItsReasonNamingThePort) {
  const struct {
    QAbstractSocket::SocketError error;
    const char* address;
    const char* expected;
  } cases[] = {
      {QAbstractSocket::AddressInUseError, "",
       "Port 8585 ist schon belegt: ein anderes Programm hört dort"},
      {QAbstractSocket::AddressInUseError, "10.0.0.5",
       "Port 8585 der Adresse 10.0.0.5 ist schon belegt: ein anderes Programm hört dort"},
      {QAbstractSocket::SocketAccessError, "",
       "Port 8585 darf dieses Programm nicht öffnen (fehlende Berechtigung)"},
      {QAbstractSocket::SocketAddressNotAvailableError, "192.0.2.7",
       "Port 8585: die Adresse 192.0.2.7 gehört keiner Schnittstelle dieses Rechners"},
      {QAbstractSocket::UnsupportedSocketOperationError, "::1",
       "Port 8585: die Adresse ::1 unterstützt dieses System nicht"},
      {QAbstractSocket::SocketResourceError, "",
       "Port 8585 lässt sich nicht öffnen: dem System fehlen die Mittel für einen Socket"},
      {QAbstractSocket::UnknownSocketError, "", "Port 8585 lässt sich nicht öffnen (Systemtext)"},
  };
  for (const auto& c : cases) {
    // Traced by the expected text so that a failing row is named in the output.
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(ListenFailureText(c.error, 8585, c.address, "Systemtext"), c.expected);
  }
}

// An empty system text is replaced by a fixed phrase, so the reason never ends in empty
// parentheses.
TEST(ListenFailure, AnErrorWithoutTextStillSaysSomething) {
  EXPECT_EQ(ListenFailureText(QAbstractSocket::UnknownSocketError, 1, "", ""),
            "Port 1 lässt sich nicht öffnen (ohne Angabe des Systems)");
}

}  // namespace
