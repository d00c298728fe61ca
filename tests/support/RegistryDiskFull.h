#pragma once
// A full disk for the registry tests: while a TRegistryDiskFull lives, every write that SQLite
// makes in this process fails as on a full disk (SQLITE_FULL), to registry files and journals
// alike. It works through a VFS that takes the place of SQLite's default one and passes everything
// else through to it; connections opened before it took that place write on, so install it before
// the registry opens the test's files. Link SQLite::SQLite3.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>

namespace registry_disk_full {

// A file of the VFS: its own head, the default VFS's file right behind it.
struct TFile {
  sqlite3_file Base;
  sqlite3_file* Real;
};

inline std::atomic<bool> gFull{false};
inline sqlite3_vfs* gReal = nullptr;

inline sqlite3_file* Real(sqlite3_file* File) {
  return reinterpret_cast<TFile*>(File)->Real;
}

inline int Close(sqlite3_file* F) {
  return Real(F)->pMethods->xClose(Real(F));
}
inline int Read(sqlite3_file* F, void* Buffer, int Amount, sqlite3_int64 Offset) {
  return Real(F)->pMethods->xRead(Real(F), Buffer, Amount, Offset);
}
inline int Write(sqlite3_file* F, const void* Buffer, int Amount, sqlite3_int64 Offset) {
  if (gFull) return SQLITE_FULL;
  return Real(F)->pMethods->xWrite(Real(F), Buffer, Amount, Offset);
}
inline int Truncate(sqlite3_file* F, sqlite3_int64 Size) {
  return Real(F)->pMethods->xTruncate(Real(F), Size);
}
inline int Sync(sqlite3_file* F, int Flags) {
  return Real(F)->pMethods->xSync(Real(F), Flags);
}
inline int FileSize(sqlite3_file* F, sqlite3_int64* Size) {
  return Real(F)->pMethods->xFileSize(Real(F), Size);
}
inline int Lock(sqlite3_file* F, int Level) {
  return Real(F)->pMethods->xLock(Real(F), Level);
}
inline int Unlock(sqlite3_file* F, int Level) {
  return Real(F)->pMethods->xUnlock(Real(F), Level);
}
inline int CheckReservedLock(sqlite3_file* F, int* Out) {
  return Real(F)->pMethods->xCheckReservedLock(Real(F), Out);
}
inline int FileControl(sqlite3_file* F, int Op, void* Arg) {
  return Real(F)->pMethods->xFileControl(Real(F), Op, Arg);
}
inline int SectorSize(sqlite3_file* F) {
  return Real(F)->pMethods->xSectorSize(Real(F));
}
inline int DeviceCharacteristics(sqlite3_file* F) {
  return Real(F)->pMethods->xDeviceCharacteristics(Real(F));
}

// Version 1: no shared memory (WAL) and no memory mapping, which the registry does not use.
inline const sqlite3_io_methods kMethods = {1,
                                            Close,
                                            Read,
                                            Write,
                                            Truncate,
                                            Sync,
                                            FileSize,
                                            Lock,
                                            Unlock,
                                            CheckReservedLock,
                                            FileControl,
                                            SectorSize,
                                            DeviceCharacteristics,
                                            nullptr,
                                            nullptr,
                                            nullptr,
                                            nullptr,
                                            nullptr,
                                            nullptr};

inline int Open(sqlite3_vfs*, const char* Name, sqlite3_file* F, int Flags, int* OutFlags) {
  auto* file = reinterpret_cast<TFile*>(F);
  file->Real = reinterpret_cast<sqlite3_file*>(file + 1);
  const int rc = gReal->xOpen(gReal, Name, file->Real, Flags, OutFlags);
  file->Base.pMethods = file->Real->pMethods ? &kMethods : nullptr;
  return rc;
}
inline int Delete(sqlite3_vfs*, const char* Name, int SyncDir) {
  return gReal->xDelete(gReal, Name, SyncDir);
}
inline int Access(sqlite3_vfs*, const char* Name, int Flags, int* Out) {
  return gReal->xAccess(gReal, Name, Flags, Out);
}
inline int FullPathname(sqlite3_vfs*, const char* Name, int Size, char* Out) {
  return gReal->xFullPathname(gReal, Name, Size, Out);
}
inline int Randomness(sqlite3_vfs*, int Size, char* Out) {
  return gReal->xRandomness(gReal, Size, Out);
}
inline int Sleep(sqlite3_vfs*, int Microseconds) {
  return gReal->xSleep(gReal, Microseconds);
}
inline int CurrentTime(sqlite3_vfs*, double* Out) {
  return gReal->xCurrentTime(gReal, Out);
}
inline int LastError(sqlite3_vfs*, int Size, char* Out) {
  return gReal->xGetLastError(gReal, Size, Out);
}
inline int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* Out) {
  return gReal->xCurrentTimeInt64(gReal, Out);
}

}  // namespace registry_disk_full

// Makes the VFS SQLite's default, once per process.
inline void InstallRegistryDiskFull() {
  using namespace registry_disk_full;
  static sqlite3_vfs vfs = [] {
    gReal = sqlite3_vfs_find(nullptr);
    sqlite3_vfs v{};
    v.iVersion = 2;
    v.szOsFile = static_cast<int>(sizeof(TFile)) + gReal->szOsFile;
    v.mxPathname = gReal->mxPathname;
    v.zName = "jux-test-disk-full";
    v.xOpen = Open;
    v.xDelete = Delete;
    v.xAccess = Access;
    v.xFullPathname = FullPathname;
    v.xRandomness = Randomness;
    v.xSleep = Sleep;
    v.xCurrentTime = CurrentTime;
    v.xGetLastError = LastError;
    v.xCurrentTimeInt64 = CurrentTimeInt64;
    return v;
  }();
  static const int registered = sqlite3_vfs_register(&vfs, 1);
  ASSERT_EQ(registered, SQLITE_OK);
}

// While it lives, the disk is full for SQLite.
class TRegistryDiskFull {
 public:
  TRegistryDiskFull() {
    InstallRegistryDiskFull();
    registry_disk_full::gFull = true;
  }
  ~TRegistryDiskFull() { registry_disk_full::gFull = false; }
  TRegistryDiskFull(const TRegistryDiskFull&) = delete;
  TRegistryDiskFull& operator=(const TRegistryDiskFull&) = delete;
};
