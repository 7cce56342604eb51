/*
 * Supplies serial port names. By default the list comes from QSerialPortInfo, and instance()
 * returns the list passed to setInstance() instead when one is set.
 */
#include "platform/SerialPortList.h"

#include <QSerialPortInfo>

namespace {

class SystemSerialPortList : public SerialPortList {
 public:
  QStringList ports() override {
    QStringList names;
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : infos) names.append(info.portName());
    return names;
  }
};

SerialPortList* currentList = nullptr;

}  // namespace

SerialPortList& SerialPortList::instance() {
  static SystemSerialPortList system;
  return currentList ? *currentList : system;
}

void SerialPortList::setInstance(SerialPortList* list) { currentList = list; }
