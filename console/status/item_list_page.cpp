/*
 * Connects a list page to the sheet. The constructor turns the view into a report list and
 * registers the page under its id. Every request leaves through the sheet as a data message.
 */
#include "console/status/item_list_page.h"

#include "console/sheet/console_sheet.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"

namespace velmora::tessaly {

ItemListPage::ItemListPage(ConsoleSheet& sheet, uint32_t pageId, const char* listId, ColumnSet set)
    : sheet_(sheet), list_(new QTreeView(this)), note_(new ServiceNote(sheet, ServiceNote::Awaits::kLists, this)) {
  list_->setObjectName(listId);
  SetUpReportList(*list_, set);
  sheet_.RegisterPage(pageId, this);
}

void ItemListPage::Send(uint16_t code, std::vector<uint8_t> bytes) {
  sheet_.SendRecord(wire::ProtocolMessage(wire::MSG_KIND_DATA, code, std::move(bytes)));
}

void ItemListPage::SendId(uint16_t code, uint32_t id) { Send(code, wire::U32Data(id)); }

// Only the rows are emptied here; the note follows the sheet's connection signal on its own.
void ItemListPage::OnServiceDisconnected() { ClearRows(); }

}  // namespace velmora::tessaly
