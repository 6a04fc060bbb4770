/*
 * Converts between SetupSettings and registry values. The password sits in the console key's
 * "Password" value as base64, broken into lines of 76 characters with CRLF between them.
 * Connections sit under the console key's Setup subkey as Setup1, Setup2 and so on, each holding
 * "host,port", with ",*" added on the selected one. Reading stops at the first missing or unusable
 * SetupN; writing first removes the consecutive run of existing SetupN values.
 */
#include "console/setup/setup_settings.h"

#include <QByteArray>

#include "platform/product/product_info.h"

namespace velmora::tessaly {

namespace {

constexpr size_t kPasswordField = 128;  // bytes of the encoded or decoded password, zero counted
// Stored texts of this many characters or more count as absent; 255 is the longest read.
constexpr size_t kStoredTextField = 256;
constexpr size_t kLineLength = 76;

std::string SetupKey() { return std::string(product::kConsoleRegistryKey) + "\\Setup"; }

std::string SetupValueName(size_t n) { return "Setup" + std::to_string(n); }

// A stored string value that fits its read buffer, else nothing.
const std::string* StoredText(const registry::KeyData& key, std::string_view name) {
  const registry::Value* value = key.Find(name);
  if (!value || (value->type != registry::ValueType::String && value->type != registry::ValueType::ExpandString) ||
      value->text.size() >= kStoredTextField) {
    return nullptr;
  }
  return &value->text;
}

void RemoveValue(registry::KeyData& key, std::string_view name) {
  // Names are compared case-folded, so every entry matching "Password" in any letter case goes.
  std::erase_if(key.values, [&](const auto& entry) { return registry::FoldCase(entry.first) == registry::FoldCase(name); });
}

void SetString(registry::KeyData& key, const std::string& name, std::string text) {
  // An existing value is replaced where it stands; a new one is appended.
  if (registry::Value* value = key.Find(name)) {
    *value = registry::Value::String(std::move(text));
  } else {
    key.values.emplace_back(name, registry::Value::String(std::move(text)));
  }
}

}  // namespace

std::optional<std::string> EncodeSavedPassword(std::string_view password) {
  const QByteArray plain = QByteArray(password.data(), static_cast<qsizetype>(password.size())).toBase64();
  std::string out;
  // 93 bytes give 124 base64 characters, stored as 76 + CRLF + 48 = 126, which fits. 94 bytes give
  // 130 stored characters, which does not fit.
  for (qsizetype i = 0; i < plain.size(); i += static_cast<qsizetype>(kLineLength)) {
    if (i > 0) out += "\r\n";
    out.append(plain.constData() + i, static_cast<size_t>(std::min<qsizetype>(plain.size() - i, kLineLength)));
  }
  // With no result, WriteSetupSettings writes no Password value.
  if (out.size() + 1 > kPasswordField) return std::nullopt;
  return out;
}

std::string DecodeSavedPassword(std::string_view stored) {
  if (stored.size() >= kStoredTextField) return {};
  const QByteArray decoded =
      QByteArray::fromBase64(QByteArray(stored.data(), static_cast<qsizetype>(stored.size())));
  if (static_cast<size_t>(decoded.size()) > kPasswordField) return {};
  std::string password(decoded.constData(), static_cast<size_t>(decoded.size()));
  // Cut at the first zero byte; with none, the whole text stays.
  password = password.substr(0, password.find('\0'));
  // At most 127 bytes, one short of kPasswordField.
  if (password.size() > kPasswordField - 1) password.resize(kPasswordField - 1);
  return password;
}

SetupSettings ReadSetupSettings(registry::Hive& hive) {
  SetupSettings settings;
  // CreateKey also adds the key to the hive when it is missing, which is why the hive is not const
  // here.
  const registry::KeyData& console = hive.CreateKey(product::kConsoleRegistryKey);
  if (const std::string* stored = StoredText(console, "Password")) settings.password = DecodeSavedPassword(*stored);

  const registry::KeyData& setup = hive.CreateKey(SetupKey());
  for (size_t n = 1;; ++n) {
    const std::string* text = StoredText(setup, SetupValueName(n));
    if (!text) break;
    const size_t comma = text->find(',');
    // A value without a comma is skipped, and reading goes on to the next number.
    if (comma == std::string::npos) continue;
    const size_t second = text->find(',', comma + 1);
    // "hostA,80,*" gives host "hostA" and port "80" and marks it selected; "hostA,80" gives the
    // same pair unmarked.
    settings.connections.push_back({text->substr(0, comma), text->substr(comma + 1, second == std::string::npos
                                                                                        ? std::string::npos
                                                                                        : second - comma - 1)});
    // When several values are marked, the last one wins.
    if (second != std::string::npos) settings.selected = static_cast<int>(settings.connections.size()) - 1;
  }
  return settings;
}

void WriteSetupSettings(registry::Hive& hive, const std::vector<SavedConnection>& connections, int selected,
                        bool savePassword, std::string_view password) {
  registry::KeyData& console = hive.CreateKey(product::kConsoleRegistryKey);
  if (!savePassword) {
    RemoveValue(console, "Password");
  } else if (const auto encoded = EncodeSavedPassword(password)) {
    SetString(console, "Password", *encoded);
  }
  WriteSavedConnections(hive, connections, selected);
}

void WriteSavedConnections(registry::Hive& hive, const std::vector<SavedConnection>& connections, int selected) {
  registry::KeyData& setup = hive.CreateKey(SetupKey());
  // Removal stops at the first missing number.
  for (size_t n = 1; setup.Find(SetupValueName(n)); ++n) RemoveValue(setup, SetupValueName(n));
  for (size_t i = 0; i < connections.size(); ++i) {
    std::string text = connections[i].host + "," + connections[i].port;
    // A selected of -1 marks no connection.
    if (static_cast<int>(i) == selected) text += ",*";
    SetString(setup, SetupValueName(i + 1), std::move(text));
  }
}

}  // namespace velmora::tessaly
