// The udev tool's property dump of a port, as discovery reads it.
#include "devices/Discovery.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::ensureApp();
  const QString dump = QString::fromUtf8(fuzzsupport::Input(data, size).rest());
  udevdump::mentionsMaker(dump);
  udevdump::hexValue(dump);
  usbHidDevice record;
  udevdump::readProperties(dump, record);
  bool inBootloader = false;
  deviceRowName(record, &inBootloader);
  return 0;
}
