/*
 * Fills the exports' output buffers from reply data. CutRechnerList finds how many whole CR LF
 * lines fit, and the list writers copy exactly that prefix. Module records and log-on times are
 * cut to whole fixed-size entries. The log-on times are limited to the lines actually written, so
 * the two buffers stay paired line by line.
 */
#include "client/lib/OutputBuffers.h"

#include <algorithm>
#include <cstring>

#include "protocol/hostconfig/HostConfig.h"
#include "protocol/wire/RegisterLists.h"

// Scanning stops at the first line whose end passes Limit, and Bytes never includes that line's
// break. For example, with Limit 10, "ab" CR LF "cdefghij" CR LF "x" first finds an end at 2 (2
// bytes, 1 line). The next end is at 12, which is past 10, so the cut stays at 2 bytes and 1 line.
TListCut CutRechnerList(std::string_view List, std::size_t Limit, std::size_t MaxLines) {
  TListCut cut;
  if (List.empty()) return cut;
  std::size_t pos = 0;
  while (cut.Lines < MaxLines) {
    const std::size_t brk = List.find(RechnerLineBreak, pos);
    const std::size_t end = brk == std::string_view::npos ? List.size() : brk;
    if (end > Limit) break;
    cut.Bytes = end;
    ++cut.Lines;
    if (brk == std::string_view::npos) break;
    pos = brk + RechnerLineBreak.size();
  }
  return cut;
}

std::size_t WriteRechnerList(char* Dest, std::string_view List) {
  if (!Dest) return 0;
  const TListCut cut = CutRechnerList(List, OutputBufferLimit);
  std::memcpy(Dest, List.data(), cut.Bytes);
  return cut.Bytes;
}

std::size_t WriteModulRecords(char* Dest, std::string_view Records) {
  if (!Dest) return 0;
  const std::size_t whole = std::min(Records.size(), OutputBufferLimit);
  // Rounds down to a multiple of the record size, so a record cut off by the limit or by a short
  // reply is never copied in part.
  const std::size_t bytes = whole - whole % RunningModulRecordSize;
  std::memcpy(Dest, Records.data(), bytes);
  return bytes;
}

TModulListsWritten WriteModulLists(char* DestRechner, char* DestZeiten, std::string_view Liste,
                                   std::string_view Zeiten) {
  TModulListsWritten written;
  // The line cap is the number of 8-byte times a buffer of the same limit can hold, so every
  // written line can get its time.
  const TListCut cut = CutRechnerList(Liste, OutputBufferLimit, OutputBufferLimit / DateTimeSize);
  if (DestRechner) {
    std::memcpy(DestRechner, Liste.data(), cut.Bytes);
    written.RechnerBytes = cut.Bytes;
  }
  written.Lines = cut.Lines;
  if (DestZeiten) {
    // Only whole 8-byte times are counted. A reply with fewer times than lines gives fewer bytes,
    // never a partial value.
    const std::size_t available = Zeiten.size() - Zeiten.size() % DateTimeSize;
    written.ZeitenBytes = std::min(cut.Lines * DateTimeSize, available);
    std::memcpy(DestZeiten, Zeiten.data(), written.ZeitenBytes);
  }
  return written;
}

void WriteHostBuffer(char* Buffer, const std::string& Host) {
  if (!Buffer) return;
  // The length byte counts bytes: cut at 255 bytes, backing off to a character boundary.
  std::size_t n = std::min(Host.size(), MaxHostLength);
  // Bytes of the form 10xxxxxx are UTF-8 continuation bytes. Stepping back while Host[n] is one
  // moves the cut to just before the lead byte of the split sequence.
  if (n < Host.size())
    while (n > 0 && (static_cast<unsigned char>(Host[n]) & 0xC0) == 0x80)
      --n;
  Buffer[0] = static_cast<char>(static_cast<unsigned char>(n));
  std::memcpy(Buffer + 1, Host.data(), n);
}
