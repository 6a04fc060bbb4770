/*
 * Logs a user on through PAM: LogonUser starts a transaction whose conversation callback answers
 * prompts from the given name and password, authenticates, checks the account, ends the
 * transaction, and only then looks the account up. Converse builds the answer array with calloc
 * and strdup, as PAM frees it; when it cannot answer a prompt it zeroes and frees every answer it
 * has made so far.
 */
#include "platform/process/pam_logon.h"

#include <security/pam_appl.h>

#include <cstdlib>
#include <cstring>


namespace velmora::process {

namespace {

struct Credentials {
  const std::string* user;
  const std::string* password;
};

// Answers PAM's prompts: the password where the answer is hidden, the user name where it is
// shown; messages need no answer.
int Converse(int count, const pam_message** messages, pam_response** responses, void* data) {
  if (count <= 0 || !responses || !data) return PAM_CONV_ERR;
  const auto* credentials = static_cast<const Credentials*>(data);
  // calloc leaves every resp null, so the cleanup below can tell which answers were made.
  auto* answers = static_cast<pam_response*>(std::calloc(static_cast<size_t>(count), sizeof(pam_response)));
  if (!answers) return PAM_BUF_ERR;
  for (int i = 0; i < count; ++i) {
    const std::string* answer = nullptr;
    switch (messages[i]->msg_style) {
      case PAM_PROMPT_ECHO_OFF: answer = credentials->password; break;
      case PAM_PROMPT_ECHO_ON: answer = credentials->user; break;
      case PAM_ERROR_MSG:
      case PAM_TEXT_INFO: continue;
      default: answer = nullptr; break;
    }
    if (answer) answers[i].resp = ::strdup(answer->c_str());
    // An unknown prompt style gives PAM_CONV_ERR, a failed copy gives PAM_BUF_ERR; either way no
    // partial answer set is handed back.
    if (!answer || !answers[i].resp) {
      for (int j = 0; j <= i; ++j) {
        if (answers[j].resp) {
          std::memset(answers[j].resp, 0, std::strlen(answers[j].resp));
          std::free(answers[j].resp);
        }
      }
      std::free(answers);
      return answer ? PAM_BUF_ERR : PAM_CONV_ERR;
    }
  }
  *responses = answers;
  return PAM_SUCCESS;
}

}  // namespace

LogonResult LogonUser(const std::string& user, const std::string& password, const std::string& configFolder) {
  LogonResult result;
  if (user.empty()) {
    result.error = "no user given";
    return result;
  }
  Credentials credentials{&user, &password};
  const pam_conv conversation{Converse, &credentials};
  pam_handle_t* handle = nullptr;
  int status = ::pam_start_confdir(kPamServiceName, user.c_str(), &conversation, configFolder.c_str(), &handle);
  if (status != PAM_SUCCESS) {
    result.error = "PAM could not start";
    return result;
  }
  // PAM_DISALLOW_NULL_AUTHTOK refuses an empty password, and PAM_SILENT keeps modules from showing
  // messages.
  status = ::pam_authenticate(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
  if (status == PAM_SUCCESS) status = ::pam_acct_mgmt(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
  // The error text is taken from the handle before pam_end releases it.
  if (status != PAM_SUCCESS) result.error = ::pam_strerror(handle, status);
  ::pam_end(handle, status);
  if (status != PAM_SUCCESS) return result;
  // Even after PAM accepts, a name with no account found still fails the logon.
  result.user = FindUserAccount(user);
  if (!result.user) result.error = "no such user";
  return result;
}

}  // namespace velmora::process
