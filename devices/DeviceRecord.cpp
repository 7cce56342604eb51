/*
 * Stores and reads the record's three fixed-width UTF-8 text fields. The field is zero-filled,
 * then at most N bytes are copied in; reading returns the bytes before the first zero.
 */
#include "devices/DeviceRecord.h"

#include <algorithm>

namespace {

template <std::size_t N>
void storeText(std::array<char, N>& field, std::string_view bytes) {
  field.fill('\0');
  if (bytes.size() > N) {
    // Cut at a character boundary: a half character would read back as a
    // replacement mark.
    std::size_t cut = N;
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
    // bytes[N] exists here because the size exceeds N. A 3-byte character at bytes 127 to 129 of a
    // port stops cut at 127, keeping 127 bytes.
    bytes = bytes.substr(0, cut);
  }
  std::copy(bytes.begin(), bytes.end(), field.begin());
}

template <std::size_t N>
std::string readText(const std::array<char, N>& field) {
  // A field filled to its last byte holds no zero, so find yields end() and all N bytes come back.
  return std::string(field.data(), std::find(field.begin(), field.end(), '\0'));
}

}  // namespace

std::string usbHidDevice::portUtf8() const { return readText(port_); }
void usbHidDevice::setPortUtf8(std::string_view text) { storeText(port_, text); }
std::string usbHidDevice::nameUtf8() const { return readText(name_); }
void usbHidDevice::setNameUtf8(std::string_view text) { storeText(name_, text); }
std::string usbHidDevice::serialUtf8() const { return readText(serial_); }
void usbHidDevice::setSerialUtf8(std::string_view text) { storeText(serial_, text); }
