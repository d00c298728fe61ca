/*
 * Turns the socket error of a failed listen into a German reason naming the port and, when one was
 * asked for, the address. Errors with a known cause get their own wording; every other error falls
 * back to the system's English text, or to a note that the system gave none.
 */
#include "service/ListenFailure.h"

std::string ListenFailureText(QAbstractSocket::SocketError Error, uint16_t Port,
                              const std::string& Address, const std::string& SystemText) {
  const std::string port = "Port " + std::to_string(Port);
  const std::string where = Address.empty() ? port : port + " der Adresse " + Address;
  switch (Error) {
    case QAbstractSocket::AddressInUseError:
      return where + " ist schon belegt: ein anderes Programm hört dort";
    case QAbstractSocket::SocketAccessError:
      return where + " darf dieses Programm nicht öffnen (fehlende Berechtigung)";
    case QAbstractSocket::SocketAddressNotAvailableError:
      // Here the address itself is the fault, so it is named apart from the port; an empty Address
      // (all addresses) shows as "*".
      return port + ": die Adresse " + (Address.empty() ? std::string("*") : Address) +
             " gehört keiner Schnittstelle dieses Rechners";
    case QAbstractSocket::UnsupportedSocketOperationError:
      return port + ": die Adresse " + Address + " unterstützt dieses System nicht";
    case QAbstractSocket::SocketResourceError:
      return where + " lässt sich nicht öffnen: dem System fehlen die Mittel für einen Socket";
    default:
      return where + " lässt sich nicht öffnen (" +
             (SystemText.empty() ? std::string("ohne Angabe des Systems") : SystemText) + ")";
  }
}
