#pragma once
// One accepted TCP connection, served over its descriptor on the event loop of the thread that
// made it: reading and writing never wait, the owner is told when the socket has something to
// read or room to write, and the owner alone decides when the connection ends and how (Qt's own
// socket closes as soon as it reads the end of the stream, and the bytes the system still holds
// for the peer then go on as an orphan no one counts).
//
// Not thread-safe: everything runs in the thread that made it. Not to be destroyed in its own
// callbacks (close it there; the owner lets the object go a moment later).

#include <cstdint>
#include <functional>
#include <string>

class QSocketNotifier;

class TTcpConnection {
 public:
  // Takes Descriptor, an accepted connected socket, which it switches to not blocking and closes
  // at the latest in its destructor (in order).
  explicit TTcpConnection(intptr_t Descriptor);
  ~TTcpConnection();
  TTcpConnection(const TTcpConnection&) = delete;
  TTcpConnection& operator=(const TTcpConnection&) = delete;

  intptr_t Descriptor() const { return FFd; }
  bool Open() const { return FFd >= 0; }

  // The peer's address as text (an IPv4 peer of an IPv6 socket as its IPv4 address); empty when
  // the connection has no peer any more (it ended before it was taken).
  std::string PeerAddress() const;

  // Called on the thread's event loop while watched: the socket has bytes (or the end of the
  // stream, or an error) to read; the system takes bytes to send. Watching is off at first. The
  // callbacks may destroy the connection.
  void OnReadable(std::function<void()> Callback) { FOnReadable = std::move(Callback); }
  void OnWritable(std::function<void()> Callback) { FOnWritable = std::move(Callback); }
  void WatchReadable(bool On);
  void WatchWritable(bool On);
  bool WatchingReadable() const;

  struct TReceived {
    int64_t Bytes = 0;   // taken into the buffer
    bool Ended = false;  // the peer has ended its sending, and everything before is read
    int Error = 0;       // errno of a failed read (the connection is broken); 0 else
  };
  // What has come, up to Size bytes, without waiting.
  TReceived Receive(char* Buffer, int64_t Size);

  // Hands the system as much of Size bytes as it takes now; the bytes taken (0 when it takes
  // none), -1 when the connection is broken (errno in Error()).
  int64_t Send(const char* Data, int64_t Size);
  int Error() const { return FError; }

  // Bytes handed to the system that the peer has not acknowledged yet, sent or not (after
  // EndSending the end counts as one byte more until acknowledged); -1 when the system does not
  // say.
  int64_t Unacknowledged() const;

  // Ends the sending: the peer reads the end once it has read everything sent before. Reading
  // goes on.
  bool EndSending();

  // Closes the descriptor now: in order (what the system still holds is delivered by it), or
  // reset (whatever is left is dropped at once and the peer sees a reset). Watching stops.
  void Close(bool Reset);

 private:
  QSocketNotifier* MakeNotifier(int Type);
  // A notifier goes at once, or later when it is in the middle of its own signal.
  void DropNotifiers();

  intptr_t FFd;
  int FError = 0;
  QSocketNotifier* FRead = nullptr;  // owned
  QSocketNotifier* FWrite = nullptr;
  int FInCallback = 0;
  std::function<void()> FOnReadable;
  std::function<void()> FOnWritable;
};
