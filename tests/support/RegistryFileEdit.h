#pragma once
// What other programs do to a registry file behind the registry's back, for the tests: a hand
// edit of its rows, and a transaction that keeps it locked. Link SQLite::SQLite3.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

// Runs Sql on File through a connection of its own, as a hand edit would.
inline void EditRegistryFile(const std::string& File, const std::string& Sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(File.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK) << File;
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, Sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

// Another program's transaction on File until released: "BEGIN IMMEDIATE" for one that writes
// (readers go on), "BEGIN EXCLUSIVE" for one that commits (readers wait too), "BEGIN" and a
// SELECT for one that reads (writers begin, but cannot commit).
class TRegistryFileLock {
 public:
  TRegistryFileLock(const std::string& File, const char* Begin) {
    EXPECT_EQ(sqlite3_open_v2(File.c_str(), &FDb, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK)
        << File;
    EXPECT_EQ(sqlite3_exec(FDb, Begin, nullptr, nullptr, nullptr), SQLITE_OK) << Begin;
  }
  ~TRegistryFileLock() { Release(); }
  TRegistryFileLock(const TRegistryFileLock&) = delete;
  TRegistryFileLock& operator=(const TRegistryFileLock&) = delete;

  void Release() {
    if (!FDb) return;
    EXPECT_EQ(sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(FDb);
    FDb = nullptr;
  }

 private:
  sqlite3* FDb = nullptr;
};
