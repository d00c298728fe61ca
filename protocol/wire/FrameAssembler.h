#pragma once
// Reassembles frames from a TCP byte stream. TCP gives no message boundaries: a read may end
// inside a header or hold several frames. One assembler per connection and direction.
//
//   Assembler.Feed(bytes);
//   while (auto Frame = Assembler.Next()) Handle(*Frame);
//   if (Assembler.Failed()) { Log(Assembler.Error()); CloseConnection(); }

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "protocol/wire/SocketDataObjGlob.h"

enum class TFrameKind : uint8_t {
  Request,  // 13-byte header, length capped at RequestSizeCap
  Reply,    // 14-byte header, length capped at ReplySizeCap
};

// One complete frame. Payload points into the assembler's buffer and stays valid until the next
// Feed; it holds the bytes as sent (a reply's payload still scrambled).
struct TFrameView {
  TRequestID RequestID{};
  uint8_t iID = smNONE;     // any byte: 0 and reserved ids are yielded too, the caller drops them
  uint8_t iError = seNone;  // reply frames only; always seNone for request frames
  std::span<const uint8_t> Payload;
};

class TFrameAssembler {
 public:
  explicit TFrameAssembler(TFrameKind Kind);

  TFrameKind Kind() const { return FKind; }
  std::size_t HeaderSize() const;
  int32_t SizeCap() const;

  // Appends received bytes. Ignored once the stream has failed.
  void Feed(std::span<const uint8_t> Bytes);
  void Feed(const char* Data, std::size_t Size);

  // The next complete frame, or nothing while the frame at the front is incomplete. A length field
  // that is negative or above the cap fails the stream as soon as its header is complete: frames
  // before it have come out, nothing comes out after it.
  std::optional<TFrameView> Next();

  bool Failed() const { return !FError.empty(); }
  // Why the stream failed, e.g. "Anfragerahmen: Länge 70000 über der Grenze von 65536".
  const std::string& Error() const { return FError; }

  // Bytes received and not yet handed out as part of a frame.
  std::size_t BufferedBytes() const { return FBuffer.size() - FHead; }

 private:
  TFrameKind FKind;
  std::vector<uint8_t> FBuffer;
  std::size_t FHead = 0;  // start of the first byte not yet handed out
  std::string FError;
};
