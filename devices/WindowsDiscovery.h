#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "devices/Discovery.h"
#include "platform/WindowsDeviceLists.h"

// Discovery on a Windows host: adapters are USB devices of the maker's
// vendor id whose COM port answers the identity query "+ID ?". Runs the pass
// on a thread of its own; the records go to `into`, which nothing else may
// touch until the thread has ended.
class windowsDiscoveryThread {
 public:
  static constexpr qint64 makerVendorId = 0x04D8;
  static constexpr int lastRead = 10000;

  windowsDiscoveryThread(WindowsDevicePlatform& platform, usbHidDeviceCollection& into);
  ~windowsDiscoveryThread();
  windowsDiscoveryThread(const windowsDiscoveryThread&) = delete;
  windowsDiscoveryThread& operator=(const windowsDiscoveryThread&) = delete;

  void start();
  // Waits up to `ms` for the pass to end; true once it has.
  bool waitFinished(int ms);
  bool isRunning() const { return running_.load(); }
  // Failure texts the pass raised since the last call, for the GUI thread
  // to show (message boxes belong to the GUI thread).
  QStringList takeMessages();

  // The pass itself; start() runs it on the thread.
  void run();

  // The latest probe's connection (closed once the probe is done).
  std::unique_ptr<SerialConnection> IDSerialConnection;
  // Between two reads of a probe: gives the adapter time to answer, so the
  // 10,001 reads span a couple of seconds at most. Tests set it to nothing.
  std::function<void()> pace;

 private:
  // Probes `port` for `device`; the record's serial holds the last text read.
  bool probe(const QString& port, usbHidDevice& record);
  void raise(const QString& text);

  WindowsDevicePlatform& platform_;
  usbHidDeviceCollection& into_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::mutex mutex_;
  std::condition_variable finished_;
  QStringList messages_;
};
