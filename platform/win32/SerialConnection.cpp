// The serial device lookup and the identity probe's connection, through the
// Win32 file calls on "\\.\COMn".
#include <windows.h>

#include "platform/win32/Win32DevicePlatform.h"

namespace win32 {

namespace {

// A write that the device does not take within this time fails.
constexpr DWORD writeLimitMs = 2000;
// One read takes at most this much, so a device that never stops sending
// cannot hold it.
constexpr size_t readLimit = 64 * 1024;

class Win32SerialConnection : public SerialConnection {
 public:
  ~Win32SerialConnection() override { close(); }

  void setDevice(const std::string& name) override { device_ = name; }

  bool connect() override {
    close();
    if (device_.empty()) return false;
    handle_ = CreateFileW(wide("\\\\.\\" + device_).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                          OPEN_EXISTING, 0, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) return false;
    DCB line{};
    line.DCBlength = sizeof line;
    // 115200 8N1, no handshake, DTR off: the adapter's own line settings.
    bool ok = GetCommState(handle_, &line);
    if (ok) {
      line.BaudRate = CBR_115200;
      line.ByteSize = 8;
      line.Parity = NOPARITY;
      line.StopBits = ONESTOPBIT;
      line.fBinary = TRUE;
      line.fParity = FALSE;
      line.fOutxCtsFlow = FALSE;
      line.fOutxDsrFlow = FALSE;
      line.fDtrControl = DTR_CONTROL_DISABLE;
      line.fRtsControl = RTS_CONTROL_DISABLE;
      line.fOutX = FALSE;
      line.fInX = FALSE;
      ok = SetCommState(handle_, &line);
    }
    // Reads return at once with what has arrived; writes are bounded.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = writeLimitMs;
    if (!ok || !SetCommTimeouts(handle_, &timeouts)) {
      close();
      return false;
    }
    return true;
  }

  bool write(const std::string& text) override {
    if (handle_ == INVALID_HANDLE_VALUE) return false;
    size_t done = 0;
    while (done < text.size()) {
      DWORD written = 0;
      if (!WriteFile(handle_, text.data() + done, DWORD(text.size() - done), &written, nullptr) || written == 0)
        return false;
      done += written;
    }
    return true;
  }

  bool flush() override { return handle_ != INVALID_HANDLE_VALUE && FlushFileBuffers(handle_); }

  std::string readAll() override {
    std::string text;
    if (handle_ == INVALID_HANDLE_VALUE) return text;
    char chunk[512];
    DWORD got = 0;
    while (text.size() < readLimit && ReadFile(handle_, chunk, sizeof chunk, &got, nullptr) && got > 0)
      text.append(chunk, got);
    return text;
  }

  void close() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  std::string device_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace

bool serialDeviceExists(const std::string& name) {
  const std::wstring device = wide(name);
  if (!isComName(device)) return false;
  wchar_t target[1024];
  return QueryDosDeviceW(device.c_str(), target, DWORD(sizeof target / sizeof target[0])) != 0;
}

std::unique_ptr<SerialConnection> newSerialConnection() { return std::make_unique<Win32SerialConnection>(); }

}  // namespace win32
