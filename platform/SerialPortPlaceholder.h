#pragma once

// Stand-in for the window's serial port control until the real port class
// arrives: it carries the design's line settings and the two events the
// window binds, and talks to no device.
#include <QList>
#include <QObject>

#include "platform/Controls.h"

class SerialPort : public QObject, public PaneChild {
  Q_OBJECT
  // Baud in bits per second, Bits the data bits, Parity 0 none / 1 odd /
  // 2 even, Stop the stop bits.
  Q_PROPERTY(qint64 Baud MEMBER baud_)
  Q_PROPERTY(qint64 Bits MEMBER bits_)
  Q_PROPERTY(qint64 Parity MEMBER parity_)
  Q_PROPERTY(qint64 Stop MEMBER stop_)
  Q_PROPERTY(bool CTS MEMBER cts_)
  Q_PROPERTY(bool DTR MEMBER dtr_)
  Q_PROPERTY(bool XON MEMBER xon_)
 public:
  explicit SerialPort(QObject* parent = nullptr) : QObject(parent) {}

 Q_SIGNALS:
  void DataAvailable();
  void LineStateChanged(QList<int> lines);

 private:
  qint64 baud_ = 0, bits_ = 0, parity_ = 0, stop_ = 0;
  bool cts_ = false, dtr_ = false, xon_ = false;
};
