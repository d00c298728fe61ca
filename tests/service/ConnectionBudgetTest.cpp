// What the connections hold in memory: own reply bytes until they left, a shared payload once
// for as long as any connection holds any of it, request bytes as the server last counted them;
// and the budget the service ships with, pinned at its boundary.

#include <gtest/gtest.h>

#include <vector>

#include "service/ConnectionBudget.h"
#include "service/DSSCK.h"
#include "service/SocketServerJUX.h"

namespace {

const char kListA[] = "list A";  // stand-ins for two shared payloads, by address
const char kListB[] = "list B";

}  // namespace

TEST(ConnectionBudget, OwnBytesCountUntilTheyLeftSharedOnesOnceUntilTheLastByteLeft) {
  TConnectionBudget b;
  b.Open(1);
  b.Open(2);
  b.Queue(1, 14);
  b.Queue(1, 1000, kListA);
  b.Queue(2, 14);
  b.Queue(2, 1000, kListA);
  b.Queue(2, 14);
  b.Queue(2, 500, kListB);
  EXPECT_EQ(b.Total(), 14 + 1000 + 14 + 14 + 500) << "list A once";
  EXPECT_EQ(b.RepliesWaiting(1), 1014) << "a connection counts what it holds in full";
  EXPECT_EQ(b.RepliesWaiting(2), 1528);

  b.Waiting(1, 1000 - 400);  // its header and 400 bytes of list A left
  EXPECT_EQ(b.RepliesWaiting(1), 600);
  EXPECT_EQ(b.Total(), 1000 + 14 + 14 + 500) << "list A is still held whole";
  b.Waiting(1, 0);
  EXPECT_EQ(b.Total(), 1000 + 14 + 14 + 500) << "connection 2 still holds list A";
  b.Waiting(2, 500);  // header, list A, header gone; list B waits
  EXPECT_EQ(b.Total(), 500);
  b.SetRequestBytes(1, 70);
  b.SetRequestBytes(2, 30);
  EXPECT_EQ(b.Total(), 600);
  EXPECT_EQ(b.RequestBytes(), 100);
  EXPECT_EQ(b.Held(2), 530);
  EXPECT_EQ(b.ByHeld(), (std::vector<TConnectionBudget::TId>{2, 1}));

  b.Close(2);
  EXPECT_EQ(b.Total(), 70) << "closing gives back list B and the requests";
  EXPECT_EQ(b.ByHeld(), (std::vector<TConnectionBudget::TId>{1}));
  b.Close(1);
  EXPECT_EQ(b.Total(), 0);
  EXPECT_TRUE(b.ByHeld().empty());
}

TEST(ConnectionBudget, ASharedPayloadHeldTwiceByOneConnectionCountsOnce) {
  TConnectionBudget b;
  b.Open(7);
  b.Queue(7, 800, kListA);
  b.Queue(7, 800, kListA);
  EXPECT_EQ(b.Total(), 800);
  EXPECT_EQ(b.RepliesWaiting(7), 1600);
  b.Waiting(7, 800);  // the first copy left
  EXPECT_EQ(b.Total(), 800) << "the second copy still holds it";
  b.Waiting(7, 0);
  EXPECT_EQ(b.Total(), 0);
}

// A pipeline of small replies is one part of the budget's bookkeeping, not one part each; a
// shared payload between them starts another. What leaves is taken off as before.
TEST(ConnectionBudget, SmallRepliesInARowAreKeptAsOnePart) {
  TConnectionBudget b;
  b.Open(1);
  for (int i = 0; i < 10000; ++i)
    b.Queue(1, 35);
  EXPECT_EQ(b.Parts(1), 1u);
  b.Queue(1, 1000, kListA);
  b.Queue(1, 14);
  b.Queue(1, 35);
  EXPECT_EQ(b.Parts(1), 3u);
  EXPECT_EQ(b.Total(), 350000 + 1000 + 49);
  b.Waiting(1, 1000 + 49 + 100);  // all but 100 of the small ones left
  EXPECT_EQ(b.Total(), 100 + 1000 + 49);
  EXPECT_EQ(b.Parts(1), 3u);
  b.Waiting(1, 30);
  EXPECT_EQ(b.Total(), 30) << "list A gone with its last byte";
  EXPECT_EQ(b.Parts(1), 1u);
}

// What the system holds of a connection's replies is a copy of its own, even of a shared list: it
// counts in full for the connection and in the total, beside the bytes the service still holds,
// as the system last said, and goes with the connection.
TEST(ConnectionBudget, WhatTheSystemHoldsForAConnectionIsItsOwn) {
  TConnectionBudget b;
  b.Open(1);
  b.Open(2);
  b.Queue(1, 1000, kListA);
  b.Queue(2, 1000, kListA);
  b.Waiting(1, 0);  // all of it handed to the system, none acknowledged
  b.SetSystemBytes(1, 1000);
  b.SetSystemBytes(2, 300);  // the first 300 bytes handed over
  b.Waiting(2, 700);
  EXPECT_EQ(b.RepliesWaiting(1), 1000);
  EXPECT_EQ(b.RepliesWaiting(2), 1000);
  EXPECT_EQ(b.Total(), 1000 + 1000 + 300) << "list A once, and each system's copy";
  b.SetSystemBytes(1, 200);  // the client acknowledged 800
  b.SetRequestBytes(1, 50);
  EXPECT_EQ(b.RepliesWaiting(1), 200);
  EXPECT_EQ(b.Held(1), 250);
  EXPECT_EQ(b.SystemBytes(1), 200);
  EXPECT_EQ(b.ByHeld(), (std::vector<TConnectionBudget::TId>{2, 1}));
  EXPECT_EQ(b.Total(), 1000 + 300 + 200 + 50);
  b.SetSystemBytes(2, -1);  // the system did not say
  EXPECT_EQ(b.RepliesWaiting(2), 700);
  b.Close(1);
  EXPECT_EQ(b.Total(), 1000) << "connection 2's part of list A";
  b.Close(2);
  EXPECT_EQ(b.Total(), 0);
}

// The service's shipped budget: replies and requests of all connections together up to 256 MiB.
// Exactly that much is within it; one byte more is not, whoever holds it.
TEST(ConnectionBudget, TheShippedBudgetHoldsExactly256MiB) {
  const TSocketServerLimits limits = juxASocketServerLimits(TjuxAOptions{});
  constexpr int64_t k256MiB = 268435456;
  TConnectionBudget b;
  b.Open(1);
  b.Open(2);
  b.Queue(1, k256MiB - 4096 - 100, kListA);
  b.Queue(2, 4096);
  b.SetRequestBytes(2, 100);
  ASSERT_EQ(b.Total(), k256MiB);
  EXPECT_TRUE(b.Within(limits.ReplyBudget)) << "the limit works";
  b.SetRequestBytes(2, 101);
  EXPECT_FALSE(b.Within(limits.ReplyBudget)) << "one byte more is over";
  b.SetRequestBytes(2, 100);
  b.Queue(1, 1);
  EXPECT_FALSE(b.Within(limits.ReplyBudget)) << "also as a reply byte";
}
