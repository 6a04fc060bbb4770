#pragma once
// Records the files that the console opens with the desktop's handler, in place of starting an
// editor, while it lives.

#include <QObject>
#include <QUrl>
#include <vector>

namespace velmora::tessaly::testing {

class UrlRecorder : public QObject {
  Q_OBJECT

 public:
  UrlRecorder();
  ~UrlRecorder() override;
  const std::vector<QUrl>& Urls() const { return urls_; }

 public slots:
  void Open(const QUrl& url) { urls_.push_back(url); }

 private:
  std::vector<QUrl> urls_;
};

}  // namespace velmora::tessaly::testing
