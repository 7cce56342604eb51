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

SerialPortList* current = nullptr;

}  // namespace

SerialPortList& SerialPortList::instance() {
  static SystemSerialPortList system;
  return current ? *current : system;
}

void SerialPortList::setInstance(SerialPortList* list) { current = list; }
