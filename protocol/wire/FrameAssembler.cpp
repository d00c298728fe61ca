#include "protocol/wire/FrameAssembler.h"

#include <algorithm>

#include "protocol/wire/WireBytes.h"

namespace {
// Consumed bytes are dropped from the front only when they are at least this many and at least
// as many as the bytes still held, so every byte is moved at most about once (no quadratic
// erasing when a large number of small frames arrive in one read).
constexpr std::size_t CompactThreshold = 4096;
}  // namespace

TFrameAssembler::TFrameAssembler(TFrameKind Kind) : FKind(Kind) {}

std::size_t TFrameAssembler::HeaderSize() const {
  return FKind == TFrameKind::Request ? RequestHeaderSize : ReplyHeaderSize;
}

int32_t TFrameAssembler::SizeCap() const {
  return FKind == TFrameKind::Request ? RequestSizeCap : ReplySizeCap;
}

void TFrameAssembler::Feed(std::span<const uint8_t> Bytes) {
  if (Failed() || Bytes.empty()) return;
  if (FHead == FBuffer.size()) {
    FBuffer.clear();
    FHead = 0;
  } else if (FHead >= CompactThreshold && FHead >= FBuffer.size() - FHead) {
    FBuffer.erase(FBuffer.begin(), FBuffer.begin() + static_cast<std::ptrdiff_t>(FHead));
    FHead = 0;
  }
  FBuffer.insert(FBuffer.end(), Bytes.begin(), Bytes.end());
}

void TFrameAssembler::Feed(const char* Data, std::size_t Size) {
  if (Data) Feed(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Data), Size));
}

std::optional<TFrameView> TFrameAssembler::Next() {
  if (Failed()) return std::nullopt;
  const std::size_t header = HeaderSize();
  const std::size_t avail = FBuffer.size() - FHead;
  if (avail < header) return std::nullopt;

  const uint8_t* p = FBuffer.data() + FHead;
  const bool reply = FKind == TFrameKind::Reply;
  const int32_t length = juxwire::GetI32(p + (reply ? 10 : 9));
  const char* kind = reply ? "Antwortrahmen: " : "Anfragerahmen: ";
  if (length < 0) {
    FError = kind + std::string("negative Länge ") + std::to_string(length);
  } else if (length > SizeCap()) {
    FError = kind + std::string("Länge ") + std::to_string(length) + " über der Grenze von " +
             std::to_string(SizeCap());
  }
  if (Failed()) {
    // Nothing after a broken header can be trusted; the caller closes the connection.
    FBuffer.clear();
    FBuffer.shrink_to_fit();
    FHead = 0;
    return std::nullopt;
  }
  if (avail - header < static_cast<std::size_t>(length)) return std::nullopt;

  TFrameView frame;
  std::copy_n(p, frame.RequestID.size(), frame.RequestID.begin());
  frame.iID = p[8];
  frame.iError = reply ? p[9] : static_cast<uint8_t>(seNone);
  frame.Payload = std::span<const uint8_t>(p + header, static_cast<std::size_t>(length));
  FHead += header + static_cast<std::size_t>(length);
  return frame;
}
