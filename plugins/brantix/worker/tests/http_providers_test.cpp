// The Brantix library's plain-HTTP providers: a settings record in, the request that reaches the
// loopback provider out; a reply body in, the status and message out.
#include <gtest/gtest.h>

#include "plugins/brantix/brantix_classes.h"
#include "plugins/brantix/worker/dynam_obj.h"
#include "testsupport/provider_server/provider_server.h"
#include "testsupport/provider_server/provider_test_support.h"

namespace velmora::brantix {
namespace {

using plugins::kStatusCritical;
using plugins::kStatusError;
using plugins::kStatusOk;
using plugins::kStatusUnknown;
using testing::MakeWorker;
using testing::ProviderReplies;
using testing::ProviderRequests;
using testing::ProviderServer;
using testing::ReplyCase;
using testing::RequestCase;
using testing::ScriptedResponse;
using Record = testing::RecordBuilder;

constexpr const char* kAddress = testing::kTableAddress;

INSTANTIATE_TEST_SUITE_P(
    BrantixHttp, ProviderRequests,
    ::testing::Values(
        // Every value is percent-encoded, so none can add a query key.
        RequestCase{"Dynam", CreateDynamObj, Record().TextZ("home.example.org").TextZ("me@x").TextZ("a&b=c"),
                    "http://www.dynam.ac/update.php?host=home.example.org&login=me%40x&pass=a%26b%3Dc"
                    "&rmthost=203.0.113.7"}),
    testing::RowName);

int16_t Dynam(std::string_view body, std::string& message) {
  return DynamReplyParser().Parse(body, "home.example.org", message);
}

INSTANTIATE_TEST_SUITE_P(
    BrantixHttp, ProviderReplies,
    ::testing::Values(
        // The tags go from the message; the words are read in the reply as it came.
        ReplyCase{"Dynam", Dynam, "Update<br>done", kStatusOk, "home.example.org ::\tUpdatedone"},
        ReplyCase{"Dynam", Dynam, "Update<br>Error: bad login\r\n", kStatusCritical,
                  "home.example.org ::\tUpdateError: bad login\r\n"},
        ReplyCase{"Dynam", Dynam, "Duplicate request", kStatusCritical, "home.example.org ::\tDuplicate request"},
        ReplyCase{"Dynam", Dynam, "Nothing to do", kStatusUnknown, "home.example.org ::\tNothing to do"},
        ReplyCase{"Dynam", Dynam, "", kStatusError, ""}),
    testing::NumberedRowName);

}  // namespace
}  // namespace velmora::brantix
