/*
 * Runs the SMTP server script as a child process, inside the given network namespace when there is
 * one, and reads back what it stored. The constructor makes a temporary folder and gives the
 * script that folder and a port file. It then waits up to 20 seconds for the port file to fill or
 * the process to end; port_ stays 0 when no port was written. Messages() reads numbered files
 * message-1, message-2 and so on until one has no envelope. The destructor sends SIGTERM, waits up
 * to 5 seconds, then removes the folder.
 */
#include "testsupport/smtp_sink/smtp_sink.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <stdexcept>

#include "platform/persist/atomic_file.h"
#include "testsupport/netns/network_namespace.h"
#include "testsupport/temp_root.h"

namespace velmora::testing {

namespace {

// getline drops the final newline, so "a\nb\n" gives two lines and empty text gives none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Each tab ends a field, so "a\tb\t" gives three fields with the last one empty, and a line
// without tabs is one field.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
    fields.push_back(line.substr(start, tab - start));
  }
  fields.push_back(line.substr(start));
  return fields;
}

// A missing file reads as empty, which callers take as not written yet.
std::string Read(const std::string& path) { return persist::ReadTextFile(path).value_or(""); }

}  // namespace

std::string StoredMail::Header(const std::string& name) const {
  for (const auto& [n, value] : headers) {
    if (n == name) return value;
  }
  return "";
}

SmtpSink::SmtpSink(const std::string& user, const std::string& password, NetworkNamespace* ns) {
  std::string pattern = "/tmp/velmora-smtp-sink-XXXXXX";
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  folder_ = pattern;
  const std::string portFile = folder_ + "/port";
  // The namespace's exec prefix comes first, so everything after it runs inside that namespace.
  std::vector<std::string> argv = ns != nullptr ? ns->ExecPrefix() : std::vector<std::string>{};
  for (const std::string& arg : {std::string(SMTP_SINK_PYTHON), std::string(SMTP_SINK_SCRIPT),
                                 std::string("--port-file"), portFile, std::string("--folder"), folder_,
                                 std::string("--user"), user, std::string("--password"), password})
    argv.push_back(arg);
  // When the start fails, port_ stays 0 and the destructor still removes the folder.
  if (!process_.Start(argv, {}, folder_ + "/log")) return;
  WaitFor([&] { return !Read(portFile).empty() || !process_.Running(); }, std::chrono::seconds(20));
  const std::string port = Read(portFile);
  if (!port.empty()) port_ = static_cast<uint16_t>(std::stoi(port));
}

SmtpSink::~SmtpSink() {
  process_.Signal(SIGTERM);
  process_.Wait(std::chrono::seconds(5));
  if (!folder_.empty()) RemoveTree(folder_);
}

std::string SmtpSink::Log() const { return Read(folder_ + "/log"); }

std::vector<StoredMail> SmtpSink::Messages() const {
  std::vector<StoredMail> messages;
  for (int n = 1;; ++n) {
    const std::string base = folder_ + "/message-" + std::to_string(n);
    // The envelope is written last: a message without one is not complete yet.
    const auto envelope = persist::ReadTextFile(base + ".envelope");
    if (!envelope) break;
    StoredMail mail;
    for (const auto& line : Lines(*envelope)) {
      if (line.starts_with("from ")) mail.mailFrom = line.substr(5);
      if (line.starts_with("to ")) mail.recipients.push_back(line.substr(3));
      if (line.starts_with("user ")) mail.authUser = line.substr(5);
    }
    mail.raw = Read(base + ".eml");
    for (const auto& line : Lines(Read(base + ".headers"))) {
      const size_t colon = line.find(": ");
      // Splits at the first ": " only, so a value may itself contain ": ".
      if (colon != std::string::npos) mail.headers.emplace_back(line.substr(0, colon), line.substr(colon + 2));
    }
    const auto index = Lines(Read(base + ".parts"));
    for (size_t k = 0; k < index.size(); ++k) {
      const auto fields = SplitTabs(index[k]);
      // A malformed index line is skipped, but k still counts it, so each part file stays paired
      // with its index line.
      if (fields.size() != 3) continue;
      mail.parts.push_back({fields[0], fields[1], fields[2], Read(base + ".part-" + std::to_string(k))});
    }
    messages.push_back(std::move(mail));
  }
  return messages;
}

}  // namespace velmora::testing
