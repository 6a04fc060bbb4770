// NotificationView.so: the Notification plug-in library's view module, which the console loads.
// Each view is one line of kClasses and one file that builds its face.

#include "platform/com/module.h"
#include "plugins/common/plugin_ids.h"
#include "plugins/notification/notification_classes.h"
#include "plugins/notification/view/cmd_view.h"
#include "plugins/notification/view/smtp_view.h"
#include "plugins/notification/view/vbs_view.h"

namespace {

using namespace velmora;

const com::ClassInfo kClasses[] = {
    {notification::kSmtpViewClsid, "SMTPView", true, notification::CreateSmtpView, 103},
    {notification::kCmdViewClsid, "CMDView", true, notification::CreateCmdView, 110},
    {notification::kVbsViewClsid, "VBSView", true, notification::CreateVbsView, 107},
};

const com::ModuleInfo& Module() {
  static const com::ModuleInfo info{notification::kLibraryName, plugins::kNotificationLibId,
                                    notification::kNotificationAppId, kClasses};
  return info;
}

}  // namespace

VELMORA_COM_MODULE(Module())
