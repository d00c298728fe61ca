// Lines about connections that one address calls up again and again: the first of a kind is
// written at once, the rest of its minute summed up in one line, each address and kind apart.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "service/ConnectionNotices.h"

using namespace std::chrono_literals;

namespace {

struct TNoticesFixture : ::testing::Test {
  std::vector<std::string> Lines;
  TConnectionNotices Notices{[this](const std::string& Line) { Lines.push_back(Line); }};
  TConnectionNotices::TTime T0{std::chrono::hours(1)};

  void Refused(TConnectionNotices::TTime At, const std::string& Peer) {
    Notices.Note(At, "W", Peer, "zu viele", "von " + Peer + " abgewiesen");
  }
  std::vector<std::string> Take() { return std::exchange(Lines, {}); }
};

}  // namespace

TEST_F(TNoticesFixture, TheFirstIsWrittenTheRestOfTheMinuteSummedUpThenWrittenAtOnceAgain) {
  Refused(T0, "10.0.0.1");
  for (int i = 0; i < 5; ++i)
    Refused(T0 + 10s, "10.0.0.1");
  EXPECT_EQ(Take(), std::vector<std::string>{"W: von 10.0.0.1 abgewiesen"});
  Notices.SumUp(T0 + 59s);
  EXPECT_EQ(Take(), std::vector<std::string>{}) << "the minute is not over";
  Notices.SumUp(T0 + 60s);
  EXPECT_EQ(Take(), std::vector<std::string>{"W: 5 weitere Meldungen dieser Art für Verbindungen "
                                             "von 10.0.0.1 seit der letzten (zu viele)"});
  // the next minute: counted again from the summary on
  Refused(T0 + 61s, "10.0.0.1");
  Notices.SumUp(T0 + 119s);
  EXPECT_EQ(Take(), std::vector<std::string>{});
  Notices.SumUp(T0 + 120s);
  EXPECT_EQ(Take().size(), 1u);
  // a quiet minute: forgotten, and the next one is written at once
  Notices.SumUp(T0 + 180s);
  EXPECT_EQ(Take(), std::vector<std::string>{});
  EXPECT_TRUE(Notices.Empty());
  Refused(T0 + 181s, "10.0.0.1");
  EXPECT_EQ(Take(), std::vector<std::string>{"W: von 10.0.0.1 abgewiesen"});
}

TEST_F(TNoticesFixture, AddressesAndKindsAreCountedApartAndAFlushWritesWhatWasCounted) {
  Refused(T0, "10.0.0.1");
  Refused(T0, "10.0.0.2");
  Notices.Note(T0, "R", "10.0.0.1", "nicht gelesen", "1000 Bytes nicht gelesen");
  EXPECT_EQ(Take().size(), 3u) << "each address and each kind has a first line of its own";
  Refused(T0, "10.0.0.1");
  Refused(T0, "10.0.0.1");
  Notices.Note(T0, "R", "10.0.0.1", "nicht gelesen", "2000 Bytes nicht gelesen");
  Notices.Flush();
  EXPECT_EQ(Take(), (std::vector<std::string>{
                        "R: 1 weitere Meldungen dieser Art für Verbindungen von 10.0.0.1 seit der "
                        "letzten (nicht gelesen)",
                        "W: 2 weitere Meldungen dieser Art für Verbindungen von 10.0.0.1 seit der "
                        "letzten (zu viele)"}));
  EXPECT_TRUE(Notices.Empty());
}

// More addresses than are remembered: the first ones are written and remembered as always; the
// others are not remembered, and their lines of a kind are summed up together once a minute for
// as long as they keep coming, also once remembered addresses have been forgotten. After a quiet
// minute an address is remembered and written at once again.
TEST(ConnectionNotices, AddressesBeyondTheCapAreSummedUpTogetherUntilTheFloodIsOver) {
  std::vector<std::string> lines;
  TConnectionNotices notices([&](const std::string& Line) { lines.push_back(Line); }, 3);
  const TConnectionNotices::TTime t0{std::chrono::hours(1)};
  const auto broken = [&](TConnectionNotices::TTime At, int Address) {
    const std::string peer = "10.0.0." + std::to_string(Address);
    notices.Note(At, "R", peer, "fehlerhafter Rahmen", "Rahmen von " + peer);
  };
  for (int a = 1; a <= 1000; ++a)
    broken(t0 + 1s, a);
  notices.Note(t0 + 2s, "W", "10.0.0.999", "zu viele", "abgewiesen");
  EXPECT_EQ(lines, (std::vector<std::string>{"R: Rahmen von 10.0.0.1", "R: Rahmen von 10.0.0.2",
                                             "R: Rahmen von 10.0.0.3"}));
  EXPECT_EQ(notices.Remembered(), 3u) << "no more than the cap";
  lines.clear();
  notices.SumUp(t0 + 61s);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "R: 997 Meldungen dieser Art für Verbindungen von weiteren Adressen "
                       "(fehlerhafter Rahmen)"}))
      << "the remembered ones had one each and are forgotten; the others summed up";
  EXPECT_EQ(notices.Remembered(), 0u);
  lines.clear();
  // the flood goes on: new addresses are counted with the others, though there is room again
  for (int a = 1001; a <= 1500; ++a)
    broken(t0 + 70s, a);
  EXPECT_EQ(lines, (std::vector<std::string>{}));
  notices.SumUp(t0 + 121s);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "R: 500 Meldungen dieser Art für Verbindungen von weiteren Adressen "
                       "(fehlerhafter Rahmen)",
                       "W: 1 Meldungen dieser Art für Verbindungen von weiteren Adressen "
                       "(zu viele)"}));
  lines.clear();
  // a quiet minute: over; the next address is written at once again
  notices.SumUp(t0 + 181s);
  EXPECT_TRUE(lines.empty());
  EXPECT_TRUE(notices.Empty());
  broken(t0 + 182s, 7);
  EXPECT_EQ(lines, std::vector<std::string>{"R: Rahmen von 10.0.0.7"});
  // at the stop what was counted is written
  lines.clear();
  for (int a = 2000; a <= 2010; ++a)
    broken(t0 + 183s, a);
  notices.Flush();
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "R: Rahmen von 10.0.0.2000", "R: Rahmen von 10.0.0.2001",
                       "R: 9 Meldungen dieser Art für Verbindungen von weiteren Adressen "
                       "(fehlerhafter Rahmen)"}));
  EXPECT_TRUE(notices.Empty());
}
