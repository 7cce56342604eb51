#pragma once

// Shared by the libFuzzer programs: the application object the code under
// test expects, and the input split into the pieces a target needs.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

#include "app/App.h"

namespace fuzzsupport {

// Made once per process, offscreen, with the debug log dropped: a run
// writes thousands of entries a second otherwise.
inline void ensureApp() {
  static App* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LUMAREX_UPDATE_SERVER", "https://127.0.0.1:9");
    App::setLogSink([](const QString&) {});
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    return new App(argc, argv);
  }();
  (void)app;
}

// Reads the input front to back.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(reinterpret_cast<const char*>(data)), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  // The next byte, 0 once the input is used up.
  quint8 byte() { return empty() ? 0 : quint8(data_[pos_++]); }
  // Up to `n` further bytes.
  QByteArray take(size_t n) {
    n = std::min(n, size_ - pos_);
    QByteArray out(data_ + pos_, qsizetype(n));
    pos_ += n;
    return out;
  }
  // The bytes up to the next `separator` (which is consumed), or the rest.
  QByteArray until(char separator) {
    size_t end = pos_;
    while (end < size_ && data_[end] != separator) ++end;
    QByteArray out = take(end - pos_);
    if (!empty()) ++pos_;
    return out;
  }
  QByteArray rest() { return take(size_ - pos_); }

 private:
  const char* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace fuzzsupport
