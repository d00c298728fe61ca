#pragma once
// What the client's and the service's socket ends share: whether the socket is active (a client
// connection made, a server listening).

class TSocketBaseJUX {
 public:
  virtual ~TSocketBaseJUX() = default;
  virtual bool Active() const = 0;
};
