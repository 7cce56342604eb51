// The number readers and the byte lists typed into the I2C write and SPI
// transfer fields: any text, read as the entry fields read it, and sent as
// the panels send it for each command-set generation.
//
// Input: a choice byte (low two bits a base for padding, the next bits the
// command set), four bytes each of a minimum and a maximum, a width byte,
// then the text.
#include "PanelRig.h"
#include "fuzzsupport.h"
#include "mainwindow/guiUtilities.h"
#include "protocol/CommandSequence.h"

namespace {
quint32 word(fuzzsupport::Input& in) {
  quint32 v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | in.byte();
  return v;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::ensureApp();
  static testsupport::PanelRig* rig = new testsupport::PanelRig;
  using Base = guiUtilities::numericBases;
  using Filter = guiUtilities::keystrokeFIlters;
  fuzzsupport::Input in(data, size);
  const quint8 choice = in.byte();
  const quint32 minimum = word(in);
  const quint32 maximum = word(in);
  const quint64 width = in.byte();
  const QString text = QString::fromUtf8(in.rest());

  const guiUtilities g;
  g.applyMinMaxLimits(text, minimum, maximum);
  g.determineByteCountFromStr(text);
  g.determineNumericBaseFromStr(text);
  g.generatePaddedNumericString(g.convertMixedBaseStrToInt(text), Base(choice & 3), width);
  for (Filter f : {Filter::decimalDigits, Filter::hexDigits, Filter::hexByteList}) g.FilterKeyDown(text, f);

  static const char* const commandSets[] = {"0", "1", "5"};
  MainWindow& w = rig->window;
  rig->adapter->setCMDVersion(QString::fromLatin1(commandSets[(choice >> 2) % 3]));
  w.txtI2CTargetDeviceAddress()->setText(QStringLiteral("0x50"));
  w.txtI2CWriteBytes()->setPlainText(text);
  w.btnI2CWriteBytes_Action(nullptr);
  w.txtSPITransfer()->setPlainText(text);
  w.btnSPITransfer_Action(nullptr);

  if (rig->adapter->activeSequence) rig->adapter->activeSequence->endSequence();
  rig->adapter->activeSequence.reset();
  w.commandQueue().removeAll();
  rig->boxes.shown.clear();
  return 0;
}
