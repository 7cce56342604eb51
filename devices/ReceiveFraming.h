#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class AdapterWindow;

// Cuts the adapter's text into deliveries at pauses of the line and hands
// each to the connected adapter's dispatcher. The window's handlers
// COMPort_DataAvailable and pollTimer_Action call the two methods of the
// same names; the window's pollTimer (20 ms, single shot) is armed and
// switched off through AdapterWindow.
//
// Bytes read from the port but not yet delivered stay here, in order, so
// text that arrives between a read and the delivery is appended behind them
// rather than replacing them. Lengths are compared in bytes, and a delivery
// is decoded from UTF-8 once, whole.
class ReceiveFraming {
 public:
  static constexpr int stepMs = 20;
  // Looks in one data-available event before the GUI gets back to its event
  // loop, so an endless stream cannot hold it for good.
  static constexpr int maxLooksPerEvent = 50;

  explicit ReceiveFraming(AdapterWindow& window);

  void COMPort_DataAvailable();
  void pollTimer_Action();

  // Length of the text at the last look; 0 after each delivery.
  qint64 lookAheadLength() const { return lookAheadLength_; }
  // Read but not yet delivered.
  QByteArray resp() const { return resp_; }

  // Every line ending to CR LF, then the first CR LF removed.
  static QString frame(const QByteArray& bytes);

  // The GUI thread's sleep; tests may count or shorten it.
  std::function<void(int ms)> sleep;

 private:
  void cancelWriteTimeout();
  void deliver();

  AdapterWindow& window_;
  QByteArray resp_;
  qint64 lookAheadLength_ = 0;
};
