#pragma once
// Internal to the registry emulation: the SQLite store behind TRegistry.
//
// One file per root, one cached connection per file path (shared by all threads of the process
// and guarded by its own mutex). Every operation runs in one transaction; writes take the write
// lock up front (BEGIN IMMEDIATE) so that concurrent writers wait instead of failing. A whole
// operation waits at most the busy time-out for other programs' locks; a file locked longer is
// reported once for reads and once for writes, a full disk once. A missing file is created with
// an empty registry beside it and linked into place when whole, so a failed creation leaves none.
//
// Every walk over the key tree ends on a damaged one, as a bad copy or a hand edit leaves it, and
// fails the operation as a damaged file: a key met twice (keys that form a loop), no root row, two
// keys of one name under one key, a key whose stored fold is not its name's, and rows left hanging
// at the id that a new key gets (their key was gone).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry/Registry.h"

namespace jux::registry {

// The case-folded form of a name (Unicode case folding), by which names are looked up.
std::string FoldName(const std::string& Spelling);

// A checked key or value name: its spelling and its case-folded form (the lookup key).
struct TName {
  std::string Spelling;
  std::string Fold;
};

struct TValue {
  uint32_t Type = REG_NONE;
  std::string Data;
};

struct TConnection;

// The operations available inside one transaction. A failing SQLite call is recorded (the first
// one wins) and makes the transaction fail as a whole.
class TTxn {
 public:
  static constexpr int64_t RootId = 1;

  explicit TTxn(TConnection& Conn) : FConn(Conn) {}

  // Id of the key at Path below the root (RootId for the empty path).
  std::optional<int64_t> FindKey(const std::vector<TName>& Path);
  // The ids from the root down to the key at Path (just RootId for the empty path).
  std::optional<std::vector<int64_t>> FindPath(const std::vector<TName>& Path);
  // As FindKey, creating what is missing; fails when a new key's id finds keys or values already
  // hanging at it.
  std::optional<int64_t> MakeKey(const std::vector<TName>& Path);
  // Removes the key, its sub-keys and all their values.
  bool DeleteKey(int64_t Id);
  // The sub-keys of the last key of Ids (a FindPath result); fails on one that leads back up
  // (the key itself or an ancestor), has no name, is stored under another fold than its name's or
  // shares its fold with another.
  std::vector<std::string> KeyNames(const std::vector<int64_t>& Ids);
  bool HasSubKeys(const std::vector<int64_t>& Ids);

  std::optional<TValue> ReadValue(int64_t Key, const std::string& Fold);
  bool WriteValue(int64_t Key, const TName& Name, uint32_t Type, const std::string& Data);
  bool DeleteValue(int64_t Key, const std::string& Fold);
  std::vector<std::string> ValueNames(int64_t Key);

  bool Ok() const { return FRc == 0; }
  int Rc() const { return FRc; }
  const std::string& Message() const { return FMessage; }
  // Records an error (SQLite result code and text) unless one is recorded already.
  void Fail(int Rc, const std::string& Message);

 private:
  friend struct TStatement;
  void FailLooped(int64_t Id);
  void FailMisfolded(int64_t Id, const std::string& Name, const std::string& Fold);
  void FailTwice(int64_t Parent, int64_t First, int64_t Second);
  // Whether the root's row is there; the transaction fails when not.
  bool RootThere();
  // Appends the id of Ids.back()'s child Part; false when there is none, or when it leads back
  // up, is not the key its name says or not the only one (the transaction fails then).
  bool Descend(std::vector<int64_t>& Ids, const TName& Part);
  // Whether nothing hangs at the new key Id yet; the transaction fails when something does.
  bool Unclaimed(int64_t Id);
  TConnection& FConn;
  int FRc = 0;
  std::string FMessage;
};

// Runs Fn in a read transaction on the root's file. False when the file is missing, holds no
// registry yet, cannot be read, or Fn returned false; the caller then keeps its defaults.
// Never creates anything.
bool ReadTxn(TRegRoot Root, const std::function<bool(TTxn&)>& Fn);

// Runs Fn in a write transaction and commits when it returns true. CreateFile: a missing file
// (and its folders) is created first; otherwise a missing file fails the write. The caller has
// checked access and RegistryRootWritable.
bool WriteTxn(TRegRoot Root, bool CreateFile, const std::function<bool(TTxn&)>& Fn);

}  // namespace jux::registry
