#include "console/sheet/awaited_answers.h"

#include <initializer_list>

#include "protocol/wire/change_not_saved.h"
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

// The stored change a data answer tells was saved: the list changes are answered with their own
// code, the standby and active records with the settings and the mode with the mode in force
// (which also answer their reads). The other settings have no answer when they are saved.
uint16_t ChangeSavedBy(uint16_t code) {
  if (code == MSG_STANDBY_SETTINGS) return MSG_SET_STANDBY;
  if (code == MSG_ACTIVE_SETTINGS) return MSG_SET_ACTIVE;
  if (code == MSG_HA_MODE) return MSG_SET_HA_MODE;
  return code != MSG_CHANGE_PASSWORD && !IsSettingChange(code) && IsStoredChange(code) ? code : 0;
}

}  // namespace

void AwaitedAnswers::Asked(uint16_t requestCode) {
  if (IsStoredChange(requestCode)) {
    ++waiting_[requestCode];
    return;
  }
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

bool AwaitedAnswers::TakeOne(uint16_t requestCode) {
  if (!Waiting(requestCode)) return false;
  if (--waiting_[requestCode] == 0) waiting_.erase(requestCode);
  return true;
}

bool AwaitedAnswers::Take(const wire::ProtocolMessage& message) {
  const uint16_t kind = message.Kind();
  const uint16_t code = message.Code();
  if (kind == MSG_KIND_ANSWER && code == MSG_CHANGE_NOT_SAVED) {
    const auto failure = ReadChangeNotSaved(message);
    return failure && IsStoredChange(failure->request) && TakeOne(failure->request);
  }
  if (kind == MSG_KIND_DATA) {
    // A saved change's answer is acted on whether or not it was awaited (a list's items come
    // with the add code too); it settles one change still waiting.
    if (const uint16_t change = ChangeSavedBy(code)) {
      TakeOne(change);
      return true;
    }
  }
  for (const AwaitedAnswer& answer : kAwaited) {
    if (answer.kind != kind || answer.code != code) continue;
    for (const uint16_t request : answer.requests) {
      if (TakeOne(request)) return true;
    }
    return false;
  }
  return true;
}

}  // namespace velmora::tessaly
