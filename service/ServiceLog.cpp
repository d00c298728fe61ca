#include "service/ServiceLog.h"

#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "base/core/FormatSettings.h"
#include "base/core/cadinterface.h"
#include "platform/sink/SystemErrorText.h"
#include "platform/system/Files.h"
#include "platform/system/ProgramPath.h"

namespace {

constexpr size_t kKeptBuffer = 1 << 20;

// Adds the positions just behind each line break of Bytes, which start at position At: CR LF, LF
// or a lone CR end a line. A CR at the end stays a lone CR, as what follows it in the file is
// always the next entry's CR LF.
void AddLineEnds(std::string_view Bytes, int64_t At, std::deque<int64_t>& Ends) {
  for (size_t i = Bytes.find_first_of("\r\n"); i != std::string_view::npos;
       i = Bytes.find_first_of("\r\n", i)) {
    i += (Bytes[i] == '\r' && i + 1 < Bytes.size() && Bytes[i + 1] == '\n') ? 2 : 1;
    Ends.push_back(At + static_cast<int64_t>(i));
  }
}

// Whether Tail is the beginning of Head but not all of it, with any digits where Head has digits
// (a run of at most as many, as days and hours may show one).
bool BeginsButIsNot(std::string_view Tail, std::string_view Head) {
  const auto digit = [](char C) { return C >= '0' && C <= '9'; };
  size_t t = 0, h = 0;
  while (t < Tail.size()) {
    if (h == Head.size()) return false;
    if (!digit(Head[h])) {
      if (Tail[t++] != Head[h++]) return false;
      continue;
    }
    const size_t tRun = t, hRun = h;
    while (t < Tail.size() && digit(Tail[t]))
      ++t;
    while (h < Head.size() && digit(Head[h]))
      ++h;
    if (t == tRun || t - tRun > h - hRun) return false;
    if (t == Tail.size()) return true;  // the head's " - " is still to come
  }
  return h < Head.size();
}

// At start: cuts a last entry whose head was torn, which a write on a full disk leaves when the
// cut back after it never came (the program ended first, the cut failed too, or an earlier
// version wrote the file). Only such a tear can be told from the file alone: the bytes behind the
// last CR LF are the beginning of a date-time text and " - " in the formats of the moment, but not
// all of it, and not nothing (a text may end with a line break). An entry torn inside its text
// looks like a whole one with a shorter text and stays. What is cut never holds a whole head, so
// it is never a whole entry: at most the last line of a text that looks like the beginning of a
// time stamp.
void CutTornHead(const std::string& Name) noexcept {
  try {
    const std::optional<int64_t> size = FileSize(Name);
    if (!size || *size == 0) return;
    std::vector<std::string> heads;
    size_t longest = 0;
    // one in the morning and one in the evening, for formats that name the half of the day
    for (const QTime time : {QTime(11, 11, 11), QTime(22, 22, 22)}) {
      heads.push_back(DateTimeToStr(QDateTimeToDateTime(QDateTime(QDate(2026, 12, 12), time))) +
                      " - ");
      longest = std::max(longest, heads.back().size());
    }
    const int64_t from = std::max<int64_t>(0, *size - static_cast<int64_t>(longest + 2));
    std::string end;
    if (!TryReadFileBytes(Name, end, from)) return;
    const size_t lastBreak = end.rfind("\r\n");
    if (lastBreak == std::string::npos || lastBreak + 2 == end.size()) return;
    const std::string_view tail = std::string_view(end).substr(lastBreak + 2);
    for (const std::string& head : heads)
      if (BeginsButIsNot(tail, head)) {
        TruncateFile(Name, from + static_cast<int64_t>(lastBreak));
        return;
      }
  } catch (...) {
  }
}

}  // namespace

class TServiceLog::TWriter : public std::enable_shared_from_this<TWriter> {
 public:
  TWriter(std::string FileName, const TJuxClock& Clock, TServiceLogFlush Mode)
      : Name(std::move(FileName)), FClock(Clock), FMode(Mode) {}

  void HandOver(const char* Text) noexcept;
  // Everything handed over so far, with its trim done; a trim running elsewhere ends first.
  void Flush() noexcept {
    std::unique_lock lock(FFileMutex);
    FTrimEnded.wait(lock, [this] { return !FTrimRunning.load(); });
    FlushLocked(lock, true);
  }
  bool Stopped() const { return FStopped.load(); }
  bool Posted() const { return FMode == TServiceLogFlush::Posted; }

  // The calling thread's entries wait for CloseBatch (its idle hook) or their age.
  void Hook() noexcept { FIdleThread = std::this_thread::get_id(); }
  // The thread's entries are posted again; the batch it left open now.
  void Unhook(std::thread::id Thread) noexcept {
    FIdleThread.compare_exchange_strong(Thread, std::thread::id());
    CloseBatch();
  }
  // Posts the entries that wait for it, if any. Runs whenever the hooked thread is about to wait,
  // so the check for none is two loads. While a trim's sync holds up the application thread, the
  // hooked thread appends its entries itself rather than leave them waiting for that.
  void CloseBatch() noexcept {
    const bool trimming = FTrimRunning.load(std::memory_order_relaxed);
    if (!FGathered.load(std::memory_order_relaxed) && !trimming) return;
    bool post = false, queued = false;
    {
      std::lock_guard lock(FQueueMutex);
      queued = !FQueue.Ends.empty();
      post = !FFlushPending && queued;
      if (post) FFlushPending = true;
      FGathered = false;
    }
    if (post) Post();
    if (trimming && queued) TryFlush();
  }

  const std::string Name;

 private:
  // Entries as they go into the file, one after the other; Ends: behind each one.
  struct TBatch {
    std::string Bytes;
    std::vector<size_t> Ends;
  };

  void Post() noexcept;
  // Posts a flush to the application object's thread; false without one.
  bool PostToApplication() noexcept;
  void PostedFlush() noexcept {
    {
      // An explicit flush wrote what this one was posted for: what came since has a post of its
      // own coming (a hooked thread's when it waits), and is not to be taken early.
      std::lock_guard lock(FQueueMutex);
      if (!FFlushPending) return;
    }
    std::unique_lock lock(FFileMutex);
    FlushLocked(lock, true);
  }
  // Appends what waits, if the file is free now; its trim is left to the application thread.
  void TryFlush() noexcept {
    std::unique_lock lock(FFileMutex, std::try_to_lock);
    if (lock.owns_lock()) FlushLocked(lock, false);
  }
  void FlushLocked(std::unique_lock<std::mutex>& Lock, bool MayTrim) noexcept;
  void Write(const TBatch& Batch);
  // The same once the file's lines are known.
  void WriteKnown(const TBatch& Batch);
  void WriteFailed() {
    const int code = errno;
    FWriteFailed = true;
    FStopped = true;
    SayStopped(code);
  }
  // The log cannot say that it stopped; standard error (the journal under systemd) can, once.
  void SayStopped(int Code) noexcept;
  const std::string& Stamp(TDateTime Now);
  bool LoadIfChanged();
  // How far a batch went in: all of it; none, as the trim failed; or some of it, as the writing
  // failed (the file ends on a whole entry).
  enum class TWritten { All, Untrimmed, Failed };
  bool Append(const TBatch& Batch, size_t From = 0, TFileStamp* After = nullptr);
  TWritten Replace(int64_t Start, int64_t BatchAt, const TBatch& Batch, TFileStamp& After);
  // Whether the file's front still holds lines that writing entry by entry would have cut.
  bool TrimDue() const { return FKnown && FFileStart < FStart; }
  void Trim(std::unique_lock<std::mutex>& Lock);
  void TrimInPlace();
  // The file's bytes from position From (of all written since loaded) to the end, which must be
  // To.
  bool ReadRange(int64_t From, int64_t To, std::string& Bytes) const;
  // The file now begins at FileStart and ends at FEnd, stamped After; known as long as its size
  // says so.
  void Wrote(int64_t FileStart, const TFileStamp& After) {
    FFileStart = FileStart;
    FStamp = After;
    FKnown = After.Size == FEnd - FileStart;
  }

  const TJuxClock& FClock;
  const TServiceLogFlush FMode;
  // No more hand-overs; what came before is still written, unless a write failed.
  std::atomic<bool> FStopped{false};
  std::atomic<bool> FStopSaid{false};

  // Hand-over side; the inner lock.
  std::mutex FQueueMutex;
  TBatch FQueue;
  std::chrono::nanoseconds FQueuedSince{};
  bool FFlushPending = false;
  // The thread whose entries wait for its idle hook; whether some do (set under the lock).
  std::atomic<std::thread::id> FIdleThread{};
  std::atomic<bool> FGathered{false};
  // The last stamp's text, the second it shows and the formats it was made with.
  bool FStampKept = false;
  int64_t FStampSecond = 0;
  std::string FStampText, FStampDateFormat, FStampTimeFormat;

  // File side: held while a batch is taken and written, so batches reach the file in order; let go
  // while a trim's copy is synced (set under it: FTrimRunning).
  std::mutex FFileMutex;
  std::atomic<bool> FTrimRunning{false};
  // A flush is posted to the application thread and has not started yet.
  std::atomic<bool> FPostQueued{false};
  std::condition_variable FTrimEnded;
  TBatch FBatch;  // keeps its buffers for the next batch
  bool FWriteFailed = false;
  // What the file holds, as positions in all that was written since it was last loaded (counted
  // by FLoads, so that a trim can tell whether the file is still the one it copied).
  bool FKnown = false;
  uint64_t FLoads = 0;
  std::optional<TFileStamp> FStamp;  // none: there is no file
  int64_t FFileStart = 0;            // the file's first byte
  int64_t FStart = 0;                // where writing entry by entry would have it begin
  int64_t FEnd = 0;                  // behind its last
  std::deque<int64_t> FLineEnds;     // behind each line break from FStart on, ascending
  // A log found far above the limit and cut when it was read: its size and the bytes cut, to be
  // said with the next batch.
  struct TFoundAbove {
    int64_t Size = 0;
    int64_t Cut = 0;
  };
  std::optional<TFoundAbove> FFoundAbove;
};

void TServiceLog::TWriter::HandOver(const char* Text) noexcept {
  if (FStopped.load(std::memory_order_relaxed)) return;
  bool now = false, post = false, due = false;
  try {
    std::lock_guard lock(FQueueMutex);
    const std::chrono::nanoseconds mono = FClock.Monotonic();
    const size_t queued = FQueue.Bytes.size();
    try {
      // stamped under the lock, so the stamps run in the file's order
      FQueue.Bytes += "\r\n";
      FQueue.Bytes += Stamp(FClock.Now());
      FQueue.Bytes += " - ";
      FQueue.Bytes += Text ? Text : "";
      FQueue.Ends.push_back(FQueue.Bytes.size());
    } catch (...) {
      FQueue.Bytes.resize(queued);  // no half entry stays behind
      throw;
    }
    if (FQueue.Ends.size() == 1) FQueuedSince = mono;
    if (FMode == TServiceLogFlush::Posted) {
      const bool old = mono - FQueuedSince >= ServiceLogBatchAge;
      if (!QCoreApplication::instance())
        now = true;
      else if (FFlushPending)
        due = old;
      else if (!old && FIdleThread.load(std::memory_order_relaxed) == std::this_thread::get_id())
        FGathered = true;
      else
        post = FFlushPending = true;
      if (post) FGathered = false;
    }
  } catch (...) {
    FStopped = true;
    SayStopped(0);
    return;
  }
  if (now)
    Flush();
  else if (post)
    Post();
  else if (due)
    TryFlush();  // the application thread is busy; a flush already running takes these next
}

void TServiceLog::TWriter::SayStopped(int Code) noexcept {
  if (FStopSaid.exchange(true)) return;
  try {
    std::string line = "Fehler: Das Protokoll " + Name + " kann nicht geschrieben werden";
    if (Code != 0) line += " (" + SystemErrorText(Code) + ")";
    line += "; bis zum Neustart des Programms wird nichts mehr protokolliert.\n";
    // one write, so the line is not torn by other output
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
  } catch (...) {
  }
}

// Formatting a date-time costs microseconds, so the entries of one second share its text, as
// long as the formats show no fraction of a second and stay as they are.
const std::string& TServiceLog::TWriter::Stamp(TDateTime Now) {
  const TFormatSettings& fs = FormatSettings();
  const bool keepable = std::isfinite(Now) && fs.ShortDateFormat.find('z') == std::string::npos &&
                        fs.LongTimeFormat.find('z') == std::string::npos;
  // the second the text shows: milliseconds rounded, as the text rounds them
  const double day = keepable ? std::floor(Now) : 0;
  const int64_t second =
      keepable ? static_cast<int64_t>(day) * 86400 + std::llround((Now - day) * MSecsPerDay) / 1000
               : 0;
  if (keepable && FStampKept && second == FStampSecond && fs.ShortDateFormat == FStampDateFormat &&
      fs.LongTimeFormat == FStampTimeFormat)
    return FStampText;
  FStampKept = false;
  FStampText = DateTimeToStr(Now, fs);
  if (keepable) {
    FStampSecond = second;
    FStampDateFormat = fs.ShortDateFormat;
    FStampTimeFormat = fs.LongTimeFormat;
    FStampKept = true;
  }
  return FStampText;
}

bool TServiceLog::TWriter::PostToApplication() noexcept {
  // One flush waits in the application thread's queue at a time, and takes everything handed
  // over until it runs. Posting one for every batch that another thread writes meanwhile would
  // fill the queue faster than the flushes empty it: the thread would never get back to its
  // timers and descriptors (the stop signal among them).
  if (FPostQueued.exchange(true)) return true;
  try {
    if (QCoreApplication* app = QCoreApplication::instance()) {
      QMetaObject::invokeMethod(
          app,
          [Weak = weak_from_this()] {
            if (const auto writer = Weak.lock()) {
              writer->FPostQueued = false;
              writer->PostedFlush();
            }
          },
          Qt::QueuedConnection);
      return true;
    }
  } catch (...) {
  }
  FPostQueued = false;
  return false;
}

void TServiceLog::TWriter::Post() noexcept {
  if (!PostToApplication()) Flush();
}

void TServiceLog::TWriter::FlushLocked(std::unique_lock<std::mutex>& Lock, bool MayTrim) noexcept {
  FBatch.Bytes.clear();
  FBatch.Ends.clear();
  {
    std::lock_guard lock(FQueueMutex);
    std::swap(FBatch, FQueue);
    FFlushPending = false;
    FGathered = false;
  }
  if (FWriteFailed) return;
  try {
    if (!FBatch.Ends.empty()) Write(FBatch);
    if (FBatch.Bytes.capacity() > kKeptBuffer) FBatch = {};  // a burst's buffers are not kept
    if (MayTrim && !FWriteFailed && !FTrimRunning) Trim(Lock);
  } catch (...) {
    WriteFailed();
  }
  // A trim still due (the batch came while one ran, or in a thread that leaves it) is the
  // application thread's; a trim running now posts its own at its end.
  if (FWriteFailed || FTrimRunning || !TrimDue() || FMode != TServiceLogFlush::Posted) return;
  {
    std::lock_guard lock(FQueueMutex);
    if (FFlushPending) return;
    FFlushPending = true;
  }
  if (!PostToApplication()) {
    std::lock_guard lock(FQueueMutex);
    FFlushPending = false;  // without an application object the next hand-over writes at once
  }
}

bool TServiceLog::TWriter::LoadIfChanged() {
  const std::optional<TFileStamp> stamp = FileStamp(Name);
  if (FKnown && stamp == FStamp) return true;
  // new, removed or changed by someone else: read once
  FKnown = false;
  ++FLoads;
  FStamp = stamp;
  FFileStart = FStart = FEnd = 0;
  FLineEnds.clear();
  if (stamp) {
    // Far above the limit only its last bytes are of use: they are all that is read.
    const int64_t from = stamp->Size > ServiceLogCutAbove ? stamp->Size - ServiceLogSizeLimit : 0;
    std::string bytes;
    if (!TryReadFileBytes(Name, bytes, from)) return false;
    AddLineEnds(bytes, from, FLineEnds);
    FEnd = from + static_cast<int64_t>(bytes.size());
    if (from > 0) {
      // kept from the first line that begins within the limit; a last line longer than that goes
      FStart = FEnd;
      if (!FLineEnds.empty()) {
        FStart = FLineEnds.front();
        FLineEnds.pop_front();
      }
      FFoundAbove = TFoundAbove{FEnd, FStart};
    }
  }
  FKnown = true;
  return true;
}

bool TServiceLog::TWriter::ReadRange(int64_t From, int64_t To, std::string& Bytes) const {
  return TryReadFileBytes(Name, Bytes, From - FFileStart) &&
         static_cast<int64_t>(Bytes.size()) == To - From;
}

// The batch goes in as an append at once, so that the entries are in the file before the trim
// that writing entry by entry would have made first; the trim follows (Trim), except where the
// append stopped short (a full disk), where the trim may make the room the entries need.
void TServiceLog::TWriter::Write(const TBatch& Batch) {
  if (!LoadIfChanged()) {
    // lines unknown: as when the trim fails, the entries are appended all the same
    if (!Append(Batch)) WriteFailed();
    return;
  }
  if (FFoundAbove) {
    // the cut is said once, behind the batch, so that the stamps stay in order
    TBatch said = Batch;
    const TFoundAbove found = *FFoundAbove;
    FFoundAbove.reset();
    {
      std::lock_guard lock(FQueueMutex);
      said.Bytes += "\r\n" + Stamp(FClock.Now()) + " - Protokoll mit " +
                    std::to_string(found.Size) + " Bytes vorgefunden, weit über der Grenze von " +
                    std::to_string(ServiceLogSizeLimit) + " Bytes: die ältesten Zeilen (" +
                    std::to_string(found.Cut) + " Bytes) entfernt";
    }
    said.Ends.push_back(said.Bytes.size());
    WriteKnown(said);
    return;
  }
  WriteKnown(Batch);
}

void TServiceLog::TWriter::WriteKnown(const TBatch& Batch) {
  // Entry by entry on what is known: above the limit drop lines, then append.
  const int64_t batchAt = FEnd;
  int64_t start = FStart, end = FEnd;
  size_t from = 0;
  for (const size_t to : Batch.Ends) {
    if (end - start > ServiceLogSizeLimit) {
      if (FLineEnds.size() >= static_cast<size_t>(ServiceLogTrimLines)) {
        start = FLineEnds[ServiceLogTrimLines - 1];
        FLineEnds.erase(FLineEnds.begin(), FLineEnds.begin() + ServiceLogTrimLines);
      } else {
        start = end;  // a last line without a break counts as a line
        FLineEnds.clear();
      }
    }
    AddLineEnds(std::string_view(Batch.Bytes).substr(from, to - from), end, FLineEnds);
    end += static_cast<int64_t>(to - from);
    from = to;
  }

  // Entry by entry, a file that cannot be opened for writing stops the log before any trim.
  const bool cuts = start != FStart;
  if (cuts && !AppendToFile(Name, {})) {
    WriteFailed();
    return;
  }
  TFileStamp after;
  if (Append(Batch, 0, &after)) {
    FStart = start;
    FEnd = end;
    Wrote(FFileStart, after);
    return;
  }
  // A front still to be cut (this batch's trim, or a log found far above the limit) may make the
  // room the entries need; without one, the failure is the log's end.
  if (start == FFileStart) {
    WriteFailed();
    return;
  }
  // The trim first, then the batch, as entry by entry; what the append left is not kept.
  const int code = errno;
  if (!cuts && !AppendToFile(Name, {})) {
    errno = code;
    WriteFailed();
    return;
  }
  ++FLoads;  // a trim running elsewhere does not put its copy in the place of this one
  const TWritten written = Replace(start, batchAt, Batch, after);
  if (written == TWritten::All) {
    FStart = start;
    FEnd = end;
    Wrote(start, after);
    return;
  }
  if (written == TWritten::Untrimmed) errno = code;  // the append's failure it is
  WriteFailed();
}

// Cuts the file's front to where writing entry by entry would have it begin: a copy of the rest
// takes the file's place. The copy's sync runs unlocked, as it may take long on a busy disk (up
// to seconds); batches that come meanwhile are appended to the file as it is and copied over
// before the copy takes its place. Without room for a copy the file is rewritten in place.
void TServiceLog::TWriter::Trim(std::unique_lock<std::mutex>& Lock) {
  if (!LoadIfChanged() || !TrimDue()) return;
  const int64_t start = FStart, copied = FEnd;
  const uint64_t loads = FLoads;
  std::optional<TFileReplacement> copy;
  {
    std::string bytes;
    if (!ReadRange(start, copied, bytes)) {
      FKnown = false;  // read again before the next batch
      return;
    }
    try {
      copy.emplace(Name);
      copy->Write(bytes);
    } catch (const std::system_error&) {
      copy.reset();
    }
  }
  if (!copy) {
    TrimInPlace();
    return;
  }
  struct TRunning {
    TWriter& Writer;
    explicit TRunning(TWriter& W) : Writer(W) { Writer.FTrimRunning = true; }
    ~TRunning() {
      Writer.FTrimRunning = false;
      Writer.FTrimEnded.notify_all();
    }
  } running(*this);
  bool synced = false;
  Lock.unlock();
  try {
    copy->Sync();
    synced = true;
  } catch (...) {
  }
  Lock.lock();
  // still the file that was copied, and what came since is whole in it
  const bool same = loads == FLoads && FKnown && FileStamp(Name) == FStamp;
  bool committed = false;
  if (synced && same) {
    std::string more;
    TFileStamp after;
    try {
      if (ReadRange(copied, FEnd, more)) {
        if (!more.empty()) copy->Write(more);
        copy->Commit(&after);
        committed = true;
        Wrote(start, after);
      }
    } catch (const std::system_error&) {
    }
  }
  if (committed) {
    Lock.unlock();
    copy->SyncFolder();
    Lock.lock();
  } else if (same) {
    TrimInPlace();
  }
  // else changed by someone else meanwhile: read again before the next batch
}

void TServiceLog::TWriter::TrimInPlace() {
  std::string bytes;
  TFileStamp after;
  if (ReadRange(FStart, FEnd, bytes) && RewriteFileInPlace(Name, bytes, &after))
    Wrote(FStart, after);
  else
    FKnown = false;  // untrimmed, every entry still there; read again before the next batch
}

// The batch from its byte From on, as an append that ends on a whole entry whatever happens.
bool TServiceLog::TWriter::Append(const TBatch& Batch, size_t From, TFileStamp* After) {
  const std::string_view bytes = std::string_view(Batch.Bytes).substr(From);
  if (From == 0) return AppendWholePieces(Name, bytes, Batch.Ends, 0644, After);
  std::vector<size_t> ends;
  for (const size_t e : Batch.Ends)
    if (e > From) ends.push_back(e - From);
  return AppendWholePieces(Name, bytes, ends, 0644, After);
}

// The file from Start on, the kept bytes followed by the batch's, as one replacement.
TServiceLog::TWriter::TWritten TServiceLog::TWriter::Replace(int64_t Start, int64_t BatchAt,
                                                             const TBatch& Batch,
                                                             TFileStamp& After) {
  std::string content;
  // where the batch's bytes begin in the replacement, and from which of them
  size_t batchFrom = 0, keptSize = 0;
  if (Start < BatchAt) {
    if (!TryReadFileBytes(Name, content, Start - FFileStart) ||
        static_cast<int64_t>(content.size()) < BatchAt - Start)
      return TWritten::Untrimmed;
    content.resize(static_cast<size_t>(BatchAt - Start));  // not what the failed append left
    keptSize = content.size();
    content += Batch.Bytes;
  } else {
    batchFrom = static_cast<size_t>(Start - BatchAt);
    content.assign(Batch.Bytes, batchFrom);
  }
  try {
    ReplaceFileAtomically(Name, content, &After);
    return TWritten::All;
  } catch (...) {
  }
  // No room for a copy beside it (read-only folder, full disk): the log needs no more than itself.
  // The kept bytes take no more room than the file had; the batch's follow as an append that
  // leaves whole entries, should the room run out.
  if (!RewriteFileInPlace(Name, std::string_view(content).substr(0, keptSize)))
    return TWritten::Untrimmed;
  return Append(Batch, batchFrom, &After) ? TWritten::All : TWritten::Failed;
}

TServiceLog::TServiceLog(std::string FileName, const TJuxClock& Clock, TServiceLogFlush Mode)
    : F(std::make_shared<TWriter>(std::move(FileName), Clock, Mode)) {
  // a trim's replacement that a crash left beside the log is of no use to anyone
  RemoveAbandonedReplacements(F->Name);
  CutTornHead(F->Name);
}

TServiceLog::~TServiceLog() {
  F->Flush();
}

struct TServiceLogIdleHook::THook {
  std::shared_ptr<TServiceLog::TWriter> Writer;
  std::thread::id Thread;
  QMetaObject::Connection Idle, Finished;

  ~THook() {
    QObject::disconnect(Idle);
    QObject::disconnect(Finished);
    Writer->Unhook(Thread);
  }
};

TServiceLogIdleHook::TServiceLogIdleHook() noexcept = default;
TServiceLogIdleHook::TServiceLogIdleHook(std::unique_ptr<THook> Hook) : F(std::move(Hook)) {}
TServiceLogIdleHook::~TServiceLogIdleHook() = default;
TServiceLogIdleHook::TServiceLogIdleHook(TServiceLogIdleHook&& Other) noexcept = default;
TServiceLogIdleHook& TServiceLogIdleHook::operator=(TServiceLogIdleHook&& Other) noexcept = default;

void TServiceLogIdleHook::Release() noexcept {
  F.reset();
}

TServiceLogIdleHook TServiceLog::CloseBatchesWhenIdle() {
  QAbstractEventDispatcher* const dispatcher = QAbstractEventDispatcher::instance();
  if (!dispatcher || !F->Posted()) return {};
  auto hook = std::make_unique<TServiceLogIdleHook::THook>();
  hook->Writer = F;
  hook->Thread = std::this_thread::get_id();
  // Both run in the hooked thread; the writer stays with them for as long as they can run.
  hook->Idle = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock,
                                [Writer = F] { Writer->CloseBatch(); });
  hook->Finished =
      QObject::connect(QThread::currentThread(), &QThread::finished,
                       [Writer = F, Thread = hook->Thread] { Writer->Unhook(Thread); });
  F->Hook();
  return TServiceLogIdleHook(std::move(hook));
}

void TServiceLog::Write(const char* Text) noexcept {
  F->HandOver(Text);
}

void TServiceLog::Flush() noexcept {
  F->Flush();
}

bool TServiceLog::Stopped() const {
  return F->Stopped();
}

const std::string& TServiceLog::FileName() const {
  return F->Name;
}

std::string ServiceLogFileName() {
  std::string dir;
  if (const char* env = std::getenv("JUX_ADMIN_LOG_DIR"); env && *env) {
    dir = env;
    if (dir.back() != '/') dir += '/';
  } else {
    dir = ProgramDirectory();
  }
  return dir + ServiceLogFileBaseName;
}

namespace {
TServiceLog& ProcessLog() {
  // Never destroyed, so that reports from destructors at exit still find it; what is pending at
  // exit is written by the exit handler.
  static TServiceLog* const log = [] {
    auto* created = new TServiceLog(ServiceLogFileName());
    std::atexit([] { FlushServiceLog(); });
    return created;
  }();
  return *log;
}
}  // namespace

void ReportToFile(const char* Text) noexcept {
  try {
    ProcessLog().Write(Text);
  } catch (...) {
  }
}

void ReportExceptionToFile(const std::string& Prefix, std::exception_ptr E) noexcept {
  try {
    ReportToFile((Prefix + ExceptionMessage(E)).c_str());
  } catch (...) {
  }
}

TServiceLogIdleHook CloseServiceLogBatchesWhenIdle() {
  return ProcessLog().CloseBatchesWhenIdle();
}

void FlushServiceLog() noexcept {
  try {
    ProcessLog().Flush();
  } catch (...) {
  }
}
