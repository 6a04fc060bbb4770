#include "console/sheet/awaited_answers.h"

#include <initializer_list>

#include "protocol/wire/message_codes.h"

namespace velmora::tessaly {

namespace {

using namespace wire;

struct AwaitedAnswer {
  uint16_t kind;
  uint16_t code;
  // The requests it answers, the first waiting one taken.
  std::initializer_list<uint16_t> requests;
};

// A refused login and a refused password change come back alike.
const AwaitedAnswer kAwaited[] = {
    {MSG_KIND_ANSWER, MSG_LOGIN_OK, {MSG_LOGIN}},
    {MSG_KIND_ANSWER, MSG_LOGIN_FAILED, {MSG_LOGIN, MSG_CHANGE_PASSWORD}},
    {MSG_KIND_DATA, MSG_PASSWORD_CHANGED, {MSG_CHANGE_PASSWORD}},
    {MSG_KIND_ANSWER, MSG_VERSION_CURRENT, {MSG_CHECK_VERSION}},
    {MSG_KIND_ANSWER, MSG_VERSION_NEWER, {MSG_CHECK_VERSION}},
    {MSG_KIND_ANSWER, MSG_VERSION_NOT_CONFIGURED, {MSG_CHECK_VERSION}},
    {MSG_KIND_ANSWER, MSG_VERSION_CHECK_FAILED, {MSG_CHECK_VERSION}},
    {MSG_KIND_DATA, MSG_LOG_TEXT, {MSG_GET_LOG}},
    {MSG_KIND_ANSWER, MSG_LOG_UNAVAILABLE, {MSG_GET_LOG}},
};

}  // namespace

void AwaitedAnswers::Asked(uint16_t requestCode) {
  for (const AwaitedAnswer& answer : kAwaited) {
    for (const uint16_t request : answer.requests) {
      if (request == requestCode) {
        ++waiting_[requestCode];
        return;
      }
    }
  }
}

bool AwaitedAnswers::Waiting(uint16_t requestCode) const {
  const auto found = waiting_.find(requestCode);
  return found != waiting_.end() && found->second > 0;
}

bool AwaitedAnswers::Take(uint16_t kind, uint16_t code) {
  for (const AwaitedAnswer& answer : kAwaited) {
    if (answer.kind != kind || answer.code != code) continue;
    for (const uint16_t request : answer.requests) {
      if (!Waiting(request)) continue;
      if (--waiting_[request] == 0) waiting_.erase(request);
      return true;
    }
    return false;
  }
  return true;
}

}  // namespace velmora::tessaly
