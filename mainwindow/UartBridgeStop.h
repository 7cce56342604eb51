#pragma once

#include <QString>

// What the Exit button needs of the connected adapter to stop a running UART
// bridge before the application quits: record the action to perform once the
// adapter confirms the stop, and queue a command.
class UartBridgeStopTarget {
 public:
  virtual ~UartBridgeStopTarget() = default;
  virtual void setActivateModeAfterUARTBridgeStop(const QString& action) = 0;
  virtual void sendSerial(const QString& command, int stateTag) = 0;
};
