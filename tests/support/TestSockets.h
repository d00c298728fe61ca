#pragma once
// What the tests do to a socket of their own that no ordinary client does.

namespace testkit {

// Makes the peer on the other end of Fd see a host that vanished: a filter on Fd drops every
// packet that comes to it before its system sees it, so nothing is acknowledged or answered any
// more (no reset, no end either). False when the system refused the filter.
bool DropEverythingComingTo(int Fd);

}  // namespace testkit
