#pragma once
// Copies into the caller's output buffers. The public header fixes their size; the library
// writes at most one byte less, so a zero-filled buffer always stays terminated. Lists are cut
// at whole lines, module records at whole records, and log-on times match the lines written.
// Nothing is terminated here: the caller's zero bytes end the text.

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

#include "client/include/JUXkClient_32.h"

inline constexpr std::size_t OutputBufferLimit = JUX_CLIENT_BUFFER_SIZE - 1;
inline constexpr std::size_t DateTimeSize = 8;

// The longest prefix of a workstation list (lines joined by CR LF) that consists of whole lines,
// is at most Limit bytes long and has at most MaxLines lines.
struct TListCut {
  std::size_t Bytes = 0;
  std::size_t Lines = 0;
};
TListCut CutRechnerList(std::string_view List, std::size_t Limit,
                        std::size_t MaxLines = std::numeric_limits<std::size_t>::max());

// Each returns the number of bytes written; a null Dest gets nothing.
std::size_t WriteRechnerList(char* Dest, std::string_view List);
std::size_t WriteModulRecords(char* Dest, std::string_view Records);

struct TModulListsWritten {
  std::size_t RechnerBytes = 0;
  std::size_t Lines = 0;
  std::size_t ZeitenBytes = 0;
};
// The workstation list and one 8-byte log-on time per line written (fewer only when the reply
// carries fewer).
TModulListsWritten WriteModulLists(char* DestRechner, char* DestZeiten, std::string_view Liste,
                                   std::string_view Zeiten);

// A 256-byte host buffer: a length byte, then at most 255 bytes (cut before a UTF-8 sequence
// would split), no terminator.
void WriteHostBuffer(char* Buffer, const std::string& Host);
