#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devices/DeviceRecord.h"
#include "platform/WindowsDeviceLists.h"

// Discovery on a Windows host: adapters are USB devices of the maker's
// vendor id whose COM port answers the identity query "+ID ?". Runs the pass
// on a thread of its own and hands each record to `add` with its key, on
// that thread; nothing else may touch where they go until the thread has
// ended. Free of Qt, so that it is built for Windows as it is.
class windowsDiscoveryThread {
 public:
  static constexpr long long makerVendorId = 0x04D8;
  static constexpr int lastRead = 10000;
  using Add = std::function<void(const usbHidDevice& record, const std::string& serial)>;

  windowsDiscoveryThread(WindowsDevicePlatform& platform, Add add);
  ~windowsDiscoveryThread();
  windowsDiscoveryThread(const windowsDiscoveryThread&) = delete;
  windowsDiscoveryThread& operator=(const windowsDiscoveryThread&) = delete;

  void start();
  // Waits up to `ms` for the pass to end; true once it has.
  bool waitFinished(int ms);
  bool isRunning() const { return running_.load(); }
  // Failure texts the pass raised since the last call, for the GUI thread
  // to show (message boxes belong to the GUI thread).
  std::vector<std::string> takeMessages();

  // The pass itself; start() runs it on the thread.
  void run();

  // The latest probe's connection (closed once the probe is done).
  std::unique_ptr<SerialConnection> IDSerialConnection;
  // The probe's reads are spread at least this far apart from its first
  // one, so the 10,001 reads give the adapter about two seconds to answer.
  // A read that is due already follows the last at once (after a yield):
  // a host whose shortest sleep is coarse (15 ms on a Windows default timer)
  // catches up instead of stretching the wait. Tests set it to nothing.
  std::chrono::microseconds readSpacing{200};

 private:
  // Probes `port` for `device`; the record's serial holds the last text read.
  bool probe(const std::string& port, usbHidDevice& record);
  void raise(const std::string& text);

  WindowsDevicePlatform& platform_;
  Add add_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::mutex mutex_;
  std::condition_variable finished_;
  std::vector<std::string> messages_;
};
