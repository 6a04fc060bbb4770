// The Solvane library's plain-HTTP providers: a settings record in, the request that reaches the
// loopback provider out; a reply body in, the status and message out.
#include <gtest/gtest.h>

#include "plugins/solvane/solvane_classes.h"
#include "plugins/solvane/worker/blrf_obj.h"
#include "testsupport/provider_server/provider_server.h"
#include "testsupport/provider_server/provider_test_support.h"

namespace velmora::solvane {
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
    SolvaneHttp, ProviderRequests,
    ::testing::Values(
        // Texts without a terminating zero; every value percent-encoded.
        RequestCase{"BLRF", CreateBLRFObj, Record().Text("example.org").Text("0a1b2c").Text("p w"),
                    "http://www.blrf.net/update.php?user_domain=example.org&user_pass=p%20w&user_hash=0a1b2c"
                    "&ip_address=203.0.113.7"}),
    testing::RowName);

int16_t Blrf(std::string_view body, std::string& message) { return BLRFReplyParser().Parse(body, message); }

INSTANTIATE_TEST_SUITE_P(
    SolvaneHttp, ProviderReplies,
    ::testing::Values(
        ReplyCase{"BLRF", Blrf, "<!-- ERROR:0:STR_ERROR:Update done-->", kStatusOk,
                  "Error code: <0>; Error string: <Update done>."},
        ReplyCase{"BLRF", Blrf, "<html><!-- ERROR:1003:STR_ERROR:Bad hash-->\r\n</html>\r\n", kStatusCritical,
                  "Error code: <1003>; Error string: <Bad hash>."},
        ReplyCase{"BLRF", Blrf, "<!-- ERROR:1001:x STR_ERROR:Same address-->", kStatusOk,
                  "Error code: <1001>; Error string: <Same address>."},
        // At the very start "ERROR:" is not the reply's code.
        ReplyCase{"BLRF", Blrf, "ERROR:1003:STR_ERROR:Bad hash-->", kStatusUnknown, std::string(kBlrfUnreadableReply)},
        ReplyCase{"BLRF", Blrf, "<!-- ERROR::STR_ERROR:text-->", kStatusUnknown, std::string(kBlrfUnreadableReply)},
        ReplyCase{"BLRF", Blrf, "<!-- ERROR:1003:STR_ERROR:-->", kStatusUnknown, std::string(kBlrfUnreadableReply)},
        ReplyCase{"BLRF", Blrf, "<!-- ERROR:1003:STR_ERROR:no end", kStatusUnknown, std::string(kBlrfUnreadableReply)},
        ReplyCase{"BLRF", Blrf, "<!-- ERROR:1003 STR_ERROR:text-->", kStatusUnknown, std::string(kBlrfUnreadableReply)},
        ReplyCase{"BLRF", Blrf, "<!-- ERROR:2000:STR_ERROR:Other-->", kStatusUnknown, ""},
        ReplyCase{"BLRF", Blrf, "", kStatusError, ""}),
    testing::NumberedRowName);

}  // namespace
}  // namespace velmora::solvane
