// The HTTP check worker the service builds goes through the proxy of the service's settings.
#include <gtest/gtest.h>

#include "service/monitor/pair/tests/pair_fixture.h"
#include "service/monitor/checks/check_workers.h"
#include "testsupport/http_server/http_test_server.h"

namespace velmora::checks {
namespace {

using testing::HttpTestServer;
using testing::ScriptedResponse;

TEST(HttpCheckWorker, UsesTheServiceProxySetting) {
  pair::PairFixture f;
  // The proxy answers in queue order: 200 for the first Handle and 404 for the second, so the same
  // job goes from ok to failed.
  HttpTestServer proxy(HttpTestServer::Options::ForwardProxy());
  proxy.Enqueue(ScriptedResponse::WithLength(200, ""));
  proxy.Enqueue(ScriptedResponse::WithLength(404, ""));
  // Only the settings name the proxy; the request count and request line below show that the
  // worker sent the check through it.
  f.settings.SetProxy(proxy.Address());
  records::HttpCheckFields fields;
  fields.url = records::ByteString::FromText("http://intranet.example/health");
  // With authMode 1 and a user and password set, the worker sends the Authorization header checked
  // below.
  fields.authMode = 1;
  fields.user = records::ByteString::FromText("monitor");
  fields.password = records::ByteString::FromText("pa55");
  engine::HttpJob job;
  job.record = std::make_shared<engine::HttpCheck>(fields);
  job.id = 1;

  // The call operator yields a worker whose Handle runs the job at once and stores its status in
  // job.record.
  HttpCheckWorkers(f.engine, f.pair)()->Handle(job);

  EXPECT_EQ(job.record->GetStatus(), records::kCheckOk);
  ASSERT_EQ(proxy.RequestCount(), 1u);
  const auto seen = proxy.Requests()[0];
  // Through a forward proxy the request line carries the absolute URL; the check asks with HEAD
  // over HTTP/1.0.
  EXPECT_EQ(seen.requestLine, "HEAD http://intranet.example/health HTTP/1.0");
  EXPECT_EQ(seen.Header("Authorization"), "Basic bW9uaXRvcjpwYTU1");
  // A failure is logged with the link, never with the credentials.
  HttpCheckWorkers(f.engine, f.pair)()->Handle(job);
  EXPECT_EQ(job.record->GetStatus(), records::kCheckFailed);
  const std::string log = f.LogText();
  EXPECT_NE(log.find("Link check failed for link: http://intranet.example/health (HTTP status 404)\n"),
            std::string::npos)
      << log;
  // Both the plain password and the header value are searched for, so neither form may appear in
  // the log.
  EXPECT_EQ(log.find("pa55"), std::string::npos) << log;
  EXPECT_EQ(log.find("bW9uaXRvcjpwYTU1"), std::string::npos) << log;
}

}  // namespace
}  // namespace velmora::checks
