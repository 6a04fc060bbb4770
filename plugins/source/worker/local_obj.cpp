#include "plugins/source/worker/local_obj.h"

namespace velmora::source {

LocalObj::LocalObj() : LocalObj(netif::SystemNetif()) {}

LocalObj::LocalObj(netif::Netif& system) : system_(&system) {}

HRESULT LocalObj::SetData(const com::Variant& varValue) {
  return com::ComTry([&] {
    WithSettingsRecord(varValue, [&](std::span<const uint8_t> record) {
      auto read = ReadLocalSettings(record);
      if (!read) return;  // a record cut short changes nothing
      // Octets that the filter text does not name keep what they had.
      if (!read->filter.empty()) ApplyFilterText(read->filter, filter_);
      settings_ = std::move(*read);
    });
    return com::S_OK;
  });
}

HRESULT LocalObj::DoEntryPoint(BSTR* bstrIPAdress) {
  if (bstrIPAdress == nullptr) return com::E_POINTER;
  return com::ComTry([&] {
    net_interface::NetInterface chosen(*system_);
    uint32_t address = 0;
    if (!SelectInterface(chosen) || !Detect(chosen, address)) return com::E_FAIL;
    return ReportAddress(address, bstrIPAdress);
  });
}

HRESULT LocalObj::InitData() {
  settings_ = LocalSettings{};
  filter_ = LocalFilter{};
  return com::S_OK;
}

bool LocalObj::SelectInterface(net_interface::NetInterface& chosen) const {
  // An empty MAC text would name the first interface without a physical address, as a rule the
  // loopback interface: here it means that no interface was chosen.
  const auto select = [&](const std::string& mac) { return !mac.empty() && chosen.SelectByMac(mac, true); };
  return select(settings_.primaryMac) || (settings_.useSecondary && select(settings_.secondaryMac));
}

bool LocalObj::Detect(net_interface::NetInterface& bound, uint32_t& address) const {
  uint32_t mask = 0;
  switch (settings_.mode) {
    case kLocalFirstAddress:
      return bound.GetFirstAddress(address, mask);
    case kLocalFilteredAddress:
      return bound.GetAddressByFilter(filter_.values, filter_.masks, address, mask);
    case kLocalFixedAddress:
      address = settings_.fixedAddress;
      if (settings_.addIfMissing && IsPublishableAddress(address) && settings_.fixedMask != 0 &&
          !bound.HasAddress(address, settings_.fixedMask)) {
        // The address is the answer whether or not the interface took it.
        bound.AddAddress(address, settings_.fixedMask);
      }
      return true;
    default:
      return false;
  }
}

HRESULT CreateLocalObj(const com::Guid& iid, void** out) { return com::CreateComObject<LocalObj>(iid, out); }

}  // namespace velmora::source
