#pragma once
// The view of the SNMP address source: the agent and its community, and either one object named
// by its OID (read with GET or GETNEXT) or the MIB-II lookup of a router interface chosen by its
// position, physical address or description.

#include "platform/com/guid.h"
#include "plugins/view_common/plugin_view.h"

class QButtonGroup;
class QLineEdit;

namespace velmora::source {

class SnmpView final : public view_common::PluginView {
 public:
  SnmpView();

 protected:
  QWidget* CreateFace() override;
  bool DataFromFace(plugins::Variant& out) override;
  void DataToFace(std::span<const uint8_t> record) override;
  // The interface index as typed, from 1, while the face looks the interface up by it.
  bool FaceComplete() override;

 private:
  bool ByEntryNumber() const;

  QLineEdit* agent_ = nullptr;
  QLineEdit* community_ = nullptr;
  QLineEdit* oid_ = nullptr;
  QLineEdit* entryNumber_ = nullptr;
  QLineEdit* mac_ = nullptr;
  QLineEdit* description_ = nullptr;
  QButtonGroup* mode_ = nullptr;
  QButtonGroup* request_ = nullptr;
  QButtonGroup* selector_ = nullptr;
};

com::HRESULT CreateSnmpView(const com::Guid& iid, void** out);

}  // namespace velmora::source
