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
