#pragma once
// Data that can only be reached under its lock: Lock() waits for the lock and gives an access
// object that holds it for as long as it lives and reaches the data through -> and *. Whoever
// needs the data for a longer stretch keeps the access and hands it on (by reference); the lock
// is not recursive, so code that already holds an access must not call Lock() again.

#include <mutex>

template <class T>
class TLocked {
 public:
  class TAccess {
   public:
    T* operator->() const { return FData; }
    T& operator*() const { return *FData; }

   private:
    friend class TLocked;
    TAccess(std::mutex& Mutex, T& Data) : FLock(Mutex), FData(&Data) {}

    std::unique_lock<std::mutex> FLock;
    T* FData;
  };

  TLocked() = default;
  TLocked(const TLocked&) = delete;
  TLocked& operator=(const TLocked&) = delete;

  TAccess Lock() { return TAccess(FMutex, FData); }

 private:
  std::mutex FMutex;
  T FData{};
};
