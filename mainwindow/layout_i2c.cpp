/*
 * Lists the I2C page's controls as numbered DesignRows. i2cRow gives each one page 4, Calibri size
 * 14 and its parent, and the entry then adds its own place, texts and hooks. The five group boxes
 * are created disabled, so at creation only the activation button and the log controls are
 * enabled. The numbers come in two runs, 20 to 22 and 118 to 146.
 */
#include "mainwindow/DesignRow.h"
#include "mainwindow/MainWindowLayout.h"

// The I2C page: settings, target, read, write and register-read groups and the
// transaction log. The log and its buttons are created among the window's
// first controls, the rest after the IO pin rows.
QList<NumberedControl> i2cPageControls() {
  // The I2C page's place on tabMain, counted the same way as the Device page's 1 and the IO page's
  // 2.
  const int i2c = 4;
  // The parent, page and font are set on the copy r and that copy is returned, so every I2C row
  // starts from the same page and font before its own settings.
  auto i2cRow = [&](DesignRow r, const char* parent) {
    r.in(parent, i2c).font("Calibri", 14);
    return r;
  };
  // Every numeric entry field is 80 by 28, has alignment 2 and binds both KeyDown and ApplyValue.
  // The starting text varies per field: "1" for the two byte counts, "0x00" for the register
  // address, "400" for the clock and empty for the target address.
  auto entryField = [&](const char* name, const char* parent, int left, int top, int tabIndex,
                        const char* text) {
    return i2cRow(numericField(name), parent).at(left, top, 80, 28).set("TextAlignment", 2).tab(tabIndex)
        .text(text).on({"KeyDown", "ApplyValue"});
  };
  // Each group name serves both as the box's own name and as the parent of its contents.
  const char* settings = "gpbI2CSettings";
  const char* target = "gpbI2CTarget";
  const char* read = "gpbI2CRead";
  const char* write = "gpbI2CWrite";
  const char* regRead = "gpbI2CReadRegister";
  // The tab numbers of the controls a user works form one run across the groups: clock 1, pull-ups
  // 2 and 3, address 4, formats 5 and 6, scan 7, read 8 and 9, register 10 to 12, write 13 to 15,
  // then the log and its buttons 16 to 18. The captions Read 1 Byte, Write 1 Byte and Read
  // Register 0x00 agree with the starting texts "1", "0x00" and "0x00" of their fields.
  return {
      {20, i2cRow(listbox("lstI2CTransactionLog"), "tabMain").at(40, 504, 560, 102).locks("LTRB").tab(16)
               .set("TabStop", false)},
      {21, i2cRow(pushButton("btnI2CClearLog"), "tabMain").at(412, 618, 85, 28).locks("LB").tab(17)
               .caption("Clear").on({"Action"})},
      {22, i2cRow(pushButton("btnI2CSaveLog"), "tabMain").at(506, 618, 85, 28).locks("LRB").tab(18)
               .caption("Save Log...").on({"Action"})},
      {118, i2cRow(pushButton("btnActivateI2C"), "tabMain").at(40, 95, 180, 28).tab(0)
                .caption("Activate I2C Mode").on({"Action"})},
      {119, i2cRow(groupBox(settings), "tabMain").at(40, 125, 560, 80).locks("LTR").tab(4)
                .caption("I2C Settings").disabled()},
      {120, i2cRow(label("lblI2CClockFreqUnits"), settings).at(310, 150, 30, 20).tab(1).text("kHz")},
      {121, i2cRow(label("lblI2CClockFrequency"), settings).at(60, 150, 160, 20).tab(2).text("Clock Frequency:")},
      {122, i2cRow(label("lblI2CIntPullUpResistors"), settings).at(60, 180, 160, 20).tab(3)
                .text("Internal Pull-Up Resistors:")},
      {123, i2cRow(radioButton("rdoI2CPullUpsDisabled"), settings).at(225, 180, 100, 20).tab(2)
                .caption("Disabled").set("Value", true).on({"Action"})},
      {124, i2cRow(radioButton("rdoI2CPullUpsEnabled"), settings).at(350, 180, 100, 20).tab(3)
                .caption("Enabled").on({"Action"})},
      // The clock field alone gives its size in points.
      {125, entryField("txtI2CClockFreqKHz", settings, 225, 144, 1, "400").set("FontUnit", 2)
                .set("MaximumCharactersAllowed", 4)},
      {126, i2cRow(groupBox(target), "tabMain").at(40, 210, 560, 80).locks("LTR").tab(5)
                .caption("Target Device").disabled()},
      {127, i2cRow(label("lblI2CTargetDeviceAddress"), target).at(60, 232, 119, 20).tab(0).text("Address:")},
      {128, entryField("txtI2CTargetDeviceAddress", target, 225, 226, 4, "")},
      {129, i2cRow(pushButton("btnI2CScan"), target).at(335, 225, 245, 28).tab(7).caption("Scan Entire Bus...")
                .on({"Action"})},
      {130, i2cRow(radioButton("rdoAddress7bit"), target).at(225, 260, 100, 20).font("System", 0).tab(5)
                .caption("7bit Address").set("Value", true)},
      {131, i2cRow(radioButton("rdoAddress8bit"), target).at(348, 260, 100, 20).font("System", 0).tab(6)
                .caption("8bit Address")},
      {132, i2cRow(label("lblI2CAddressFormat"), target).at(60, 260, 119, 20).tab(6).text("Format:")},
      {133, i2cRow(groupBox(read), "tabMain").at(40, 292, 280, 100).tab(6).caption("Read").disabled()},
      {134, entryField("txtI2CBytesToRead", read, 225, 318, 8, "1")},
      {135, i2cRow(label("lblI2CBytesToRead"), read).at(60, 324, 100, 20).tab(1).text("Bytes To Read:")},
      {136, i2cRow(pushButton("btnI2CReadBytes"), read).at(60, 352, 245, 28).tab(9).caption("Read 1 Byte")
                .on({"Action"})},
      {137, i2cRow(groupBox(write), "tabMain").at(320, 292, 280, 206).locks("LTR").tab(7)
                .caption("Write Hex Data").disabled()},
      {138, i2cRow(pushButton("btnI2CWriteBytes"), write).at(335, 463, 245, 28).tab(15).caption("Write 1 Byte")
                .on({"Action"})},
      {139, i2cRow(textArea("txtI2CWriteBytes"), write).at(335, 318, 245, 112).tab(13).text("0x00")
                .on({"KeyDown", "TextChange"})},
      {140, i2cRow(checkBox("chkI2CSendRepeatedStart"), write).at(335, 435, 240, 20).tab(14)
                .caption("Send Repeated Start After Writing")},
      {141, i2cRow(groupBox(regRead), "tabMain").at(40, 392, 280, 106).tab(8).caption("Read Register")
                .disabled()},
      {142, entryField("txtI2CReadRegisterAddress", regRead, 225, 405, 10, "0x00")},
      {143, i2cRow(label("lblI2CRegisterAddress"), regRead).at(60, 412, 121, 20).tab(1).text("Register Address:")},
      {144, i2cRow(pushButton("btnI2CReadRegister"), regRead).at(60, 465, 245, 28).tab(12)
                .caption("Read Register 0x00").on({"Action"})},
      {145, i2cRow(label("lblI2CReadRegBytesToRead"), regRead).at(60, 441, 100, 20).tab(3).text("Bytes To Read:")},
      {146, entryField("txtI2CReadRegBytesToRead", regRead, 225, 435, 11, "1")},
  };
}
