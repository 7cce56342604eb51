#pragma once

// The device record of discovery, without Qt: the discovery pass for
// Windows hosts builds on it and is compiled for Windows, where this build
// has no Qt. The Qt accessors are defined with the rest of discovery.

#include <array>
#include <string>
#include <string_view>

class QString;

// One device as discovery describes it. The three texts have fixed widths
// (port 128 bytes, name and serial 64, UTF-8): a longer text keeps what
// fits, a shorter one is padded with zero bytes. A value type: copies are
// independent.
struct usbHidDevice {
  static constexpr int portBytes = 128;
  static constexpr int nameBytes = 64;
  static constexpr int serialBytes = 64;

  long long vendorID = 0;
  long long productID = 0;
  bool hasHid = false;

  QString port() const;
  void setPort(const QString& text);
  QString name() const;
  void setName(const QString& text);
  QString serial() const;
  void setSerial(const QString& text);

  // The same texts as UTF-8.
  std::string portUtf8() const;
  void setPortUtf8(std::string_view text);
  std::string nameUtf8() const;
  void setNameUtf8(std::string_view text);
  std::string serialUtf8() const;
  void setSerialUtf8(std::string_view text);

 private:
  std::array<char, portBytes> port_{};
  std::array<char, nameBytes> name_{};
  std::array<char, serialBytes> serial_{};
};

// Product ids of the adapters' firmware and bootloaders.
namespace productids {
constexpr long long zeru = 0xED34;
constexpr long long i2cMirelvantBootloader = 0xEAE9;
constexpr long long spiMirelvantBootloader = 0xEAEA;
constexpr long long oneWireMirelvantBootloader = 0xEAEB;
// Never listed: not an adapter this application drives.
constexpr long long excluded = 0xEAFF;
}  // namespace productids
