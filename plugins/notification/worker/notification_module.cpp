// Notification.so: the Notification plug-in library's worker module. Each class is one line of
// kClasses and one file that defines its creation function.

#include "platform/com/module.h"
#include "plugins/common/plugin_ids.h"
#include "plugins/notification/notification_classes.h"
#include "plugins/notification/worker/cmd_obj.h"
#include "plugins/notification/worker/smtp_obj.h"
#include "plugins/notification/worker/vbs_obj.h"

namespace {

using namespace velmora;

const com::ClassInfo kClasses[] = {
    {notification::kSmtpClsid, "SMTP", false, notification::CreateSMTP},
    {notification::kCmdObjClsid, "CMDObj", false, notification::CreateCMDObj},
    {notification::kVbsObjClsid, "VBSObj", false, notification::CreateVBSObj},
};

const com::ModuleInfo& Module() {
  static const com::ModuleInfo info{notification::kLibraryName, plugins::kNotificationLibId,
                                    notification::kNotificationAppId, kClasses};
  return info;
}

}  // namespace

VELMORA_COM_MODULE(Module())
