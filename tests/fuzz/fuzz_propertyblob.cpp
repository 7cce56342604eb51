// The control property blobs: any bytes decoded as each kind of control,
// and the list values among them split into items.
#include "fuzzsupport.h"
#include "platform/PropertyBlob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::ensureApp();
  // Only the kind of the control decides how its "Value" reads.
  static const char* const kinds[] = {"Window", "Label", "CheckBox", "RadioButton", "Slider", "TabPanel"};
  fuzzsupport::Input in(data, size);
  const QString kind = QString::fromLatin1(kinds[in.byte() % std::size(kinds)]);
  QString error;
  const auto props = blob::decode(kind, in.rest(), &error);
  if (!props) return 0;
  for (const blob::Property& p : *props)
    if (const auto* text = std::get_if<QString>(&p.value)) blob::listItems(*text);
  return 0;
}
