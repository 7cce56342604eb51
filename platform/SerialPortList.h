#pragma once

#include <QStringList>

// The system's serial ports by name, in the system's order. The application
// asks the system; tests put in a list that holds their pseudo-terminal.
class SerialPortList {
 public:
  virtual ~SerialPortList() = default;
  virtual QStringList ports() = 0;

  // The list in use. Passing nullptr puts the system one back.
  static SerialPortList& instance();
  static void setInstance(SerialPortList* list);
};
