// A site's own reply key: the service and the library both take JUX_ADMIN_REPLY_KEY, so replies
// are scrambled with it on the wire and the library still reads them.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpSocket>

#include <cstdlib>
#include <optional>
#include <sstream>

#include "protocol/wire/FrameAssembler.h"
#include "protocol/wire/SocketDataObjGlob.h"
#include "tests/integration/IntegrationSupport.h"
#include "tests/support/EventWait.h"
#include "tests/support/QtTestApp.h"

using namespace std::chrono_literals;

namespace {

constexpr const char* kSiteKey = "Zq8~ !x#4kP0";

// Joins the four version fields with dots for comparison with JUX_PROJECT_VERSION.
std::string Version(const TPingReply& r) {
  std::ostringstream s;
  s << r.V1 << "." << r.V2 << "." << r.V3 << "." << r.V4;
  return s.str();
}

// The raw payload of the service's reply to one ping, as it came over the wire.
std::optional<TBytes> RawPingReply(uint16_t Port) {
  // A plain socket bypasses the library, so the payload stays as scrambled on the wire.
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, Port);
  if (!socket.waitForConnected(5000)) return std::nullopt;
  const TBytes frame = BuildRequestFrame(RequestIDFromToken(7), TPingRequest{"KEYTEST", 1});
  socket.write(reinterpret_cast<const char*>(frame.data()), static_cast<qint64>(frame.size()));
  // Bytes can arrive in pieces, so they are fed into the assembler until one whole reply frame is
  // available. After 5 s without one, the result is nullopt.
  TFrameAssembler assembler{TFrameKind::Reply};
  std::optional<TBytes> payload;
  testkit::WaitFor(
      [&] {
        socket.waitForReadyRead(20);
        const QByteArray bytes = socket.readAll();
        assembler.Feed(bytes.constData(), static_cast<size_t>(bytes.size()));
        if (auto f = assembler.Next()) payload = TBytes(f->Payload.begin(), f->Payload.end());
        return payload.has_value();
      },
      5s);
  return payload;
}

// The payload is taken by value because the XOR works in place. A wrong key yields "unreadable" or
// a wrong version.
std::string VersionUnder(TBytes Payload, std::string_view Key) {
  XorBufferWithKey(Payload, 0, static_cast<std::ptrdiff_t>(Payload.size()), Key);
  const auto parsed = ParseReplyPayload(smPing, Payload);
  if (!parsed) return "unreadable";
  return Version(std::get<TPingReply>(*parsed.Value));
}

}  // namespace

TEST(IntegrationReplyKey, ServiceAndLibraryTalkUnderTheSitesKey) {
  ::setenv(ReplyKeyVariable, kSiteKey, 1);
  TestCoreApplication();
  ASSERT_EQ(ReplyKey(), kSiteKey);

  const auto service = integ::StartedService({std::string(ReplyKeyVariable) + "=" + kSiteKey});
  ASSERT_TRUE(service);

  const std::optional<TBytes> raw = RawPingReply(service->Port());
  ASSERT_TRUE(raw);
  EXPECT_EQ(VersionUnder(*raw, kSiteKey), JUX_PROJECT_VERSION) << "scrambled with the site's key";
  // Unscrambling with the default key must not give the version back.
  EXPECT_NE(VersionUnder(*raw, ReplyXorKey), JUX_PROJECT_VERSION) << "not with the default";

  integ::TClientLibrary lib;
  ASSERT_TRUE(lib.Loaded()) << lib.Lib.errorString().toStdString();
  ASSERT_EQ(lib.ConnectToHost("\\\\127.0.0.1"), 1);
  uint32_t v1 = 0, v2 = 0, v3 = 0, v4 = 0;
  ASSERT_EQ(lib.GetAdminVers(&v1, &v2, &v3, &v4), 1);
  // Only the four version fields matter to Version, so the first two are zero.
  EXPECT_EQ(Version(TPingReply{0, 0, v1, v2, v3, v4}), JUX_PROJECT_VERSION)
      << "the library unscrambles with the same key";
  lib.StopTimerPing();
  lib.DisConnectFromHost();
  EXPECT_EQ(service->Stop(), 0);
}
