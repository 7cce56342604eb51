/*
 * Describes the SPI page as a list of numbered design rows, each with its parent, position and
 * size, tab index, text or caption, and the events it reports. Every row passes through spiRow, so
 * each one gets the value 3 with its parent and the Calibri 14 font unless a later call changes
 * them. Three group boxes (settings, chip select, transfer) start disabled and hold most of the
 * inputs. The activate button, the transaction log and the log's two buttons name tabMain as their
 * parent directly.
 */
#include "mainwindow/DesignRow.h"
#include "mainwindow/MainWindowLayout.h"

// The SPI page: settings, chip select, transfer and the transaction log.
QList<NumberedControl> spiPageControls() {
  const int spi = 3;
  const char* calibri = "Calibri";
  // Takes the row by value, sets its parent together with the value 3 and the Calibri 14 font, and
  // returns it. Calls chained after spiRow(...) therefore apply on top and can override that font,
  // as the clock list and the delay fields do with System 0.
  auto spiRow = [&](DesignRow r, const char* parent) {
    r.in(parent, spi).font(calibri, 14);
    return r;
  };
  const char* settings = "gpbSPISettings";
  const char* chipSelect = "gpbSPITargetDevice";
  const char* transfer = "gpbSPITransfer";
  // Both chip select delays share this shape: a 60 by 22 numeric field at top 299 in the chip
  // select group, at most five characters under the five-character mask, starting at 0 and
  // reporting TextChange and ApplyValue. Only the name, left edge, tab index and tooltip differ,
  // so the pre delay lands at left 372 and the post delay at 505, each just right of its label.
  auto delayField = [&](const char* name, int left, int tabIndex, const char* tooltip) {
    return spiRow(numericField(name), chipSelect).at(left, 299, 60, 22).font("System", 0).tab(tabIndex)
        .set("MaximumCharactersAllowed", 5).set("ValidationMask", "#####").set("TextAlignment", 3)
        .tip(tooltip).text("0").on({"TextChange", "ApplyValue"});
  };
  // The MSB-First radio starts selected, so a fresh page shows MSB order. The transaction log is
  // read-only and outside the tab order, and it is the only row locked with LTRB; the others use
  // LTR, LB, LRB or nothing.
  return {
      {147, spiRow(pushButton("btnActivateSPI"), "tabMain").at(40, 95, 180, 28).tab(0)
                .caption("Activate SPI Mode").on({"Action"})},
      {148, spiRow(groupBox(settings), "tabMain").at(40, 125, 560, 150).locks("LTR").tab(1)
                .caption("SPI Settings").disabled()},
      {149, spiRow(label("lblSPIClockFrequency"), settings).at(60, 150, 160, 20).tab(1).text("Clock Frequency:")},
      {150, spiRow(label("lblSPIBitOrder"), settings).at(60, 180, 160, 20).tab(3).text("Bit Order:")},
      {151, spiRow(radioButton("rdoSPILSBFirst"), settings).at(350, 180, 100, 20).tab(3).caption("LSB-First")
                .on({"Action"})},
      {152, spiRow(radioButton("rdoSPIMSBFirst"), settings).at(225, 180, 100, 20).tab(2).caption("MSB-First")
                .set("Value", true).on({"Action"})},
      {153, spiRow(label("lblSPIBitsPerTransfer"), settings).at(60, 210, 160, 20).tab(6).text("Bits Per Transfer:")},
      {154, spiRow(comboBox("cboSPIBitsPerTransfer"), settings).at(225, 209, 200, 22).tab(4).on({"Change"})},
      {155, spiRow(label("lblSPIMode"), settings).at(60, 240, 160, 20).tab(8).text("Mode:")},
      {156, spiRow(comboBox("cboSPIMode"), settings).at(225, 239, 200, 22).tab(5).on({"Change"})},
      {157, spiRow(comboBox("cboSPIClockFreq"), settings).at(225, 149, 200, 22).font("System", 0).tab(1)
                .on({"Change"})},
      {158, spiRow(groupBox(chipSelect), "tabMain").at(40, 280, 560, 50).locks("LTR").tab(2).caption("Chip Select")
                .disabled()},
      {159, spiRow(label("lblSPITargetDevicePin"), chipSelect).at(60, 300, 80, 20).tab(0).text("Pin:")},
      {160, spiRow(comboBox("cboSPITargetDevicePin"), chipSelect).at(87, 299, 61, 22).tab(6).on({"Change"})},
      {161, spiRow(comboBox("cboSPITargetDevicePolarity"), chipSelect).at(214, 299, 90, 22).tab(7).on({"Change"})},
      {162, spiRow(label("lblSPITargetDevicePolarity"), chipSelect).at(160, 301, 51, 20).tab(3).text("Polarity:")},
      {163, spiRow(label("lblSPITargetDeviceDelayPre"), chipSelect).at(316, 300, 59, 20).tab(8).text("tcssc(us):")},
      {164, spiRow(label("lblSPITargetDeviceDelayPost"), chipSelect).at(449, 300, 59, 20).tab(9).text("tsccs(us):")},
      {165, delayField("csDelayPre", 372, 10,
                       "Additional delay to add to the time from Chip Select going active to the first SCLK pulse")},
      {166, delayField("csDelayPost", 505, 11,
                       "Additional delay to add to the time from last SCLK pulse to Chip Select going back to idle")},
      {167, spiRow(groupBox(transfer), "tabMain").at(40, 340, 560, 152).locks("LTR").tab(3)
                .caption("Transfer Hex Data").disabled()},
      {168, spiRow(textArea("txtSPITransfer"), transfer).at(60, 364, 520, 80).tab(8).on({"KeyDown"})},
      {169, spiRow(pushButton("btnSPITransfer"), transfer).at(478, 450, 100, 28).tab(9).caption("Transfer")
                .on({"Action"})},
      {170, spiRow(pushButton("btnSPITransferClear"), transfer).at(60, 450, 100, 28).tab(10).caption("Clear")
                .on({"Action"})},
      {171, spiRow(textArea("txtSPITransactionLog"), "tabMain").at(40, 500, 560, 102).locks("LTRB").tab(11)
                .set("ReadOnly", true).set("TabStop", false).set("AllowSpellChecking", false)},
      {172, spiRow(pushButton("btnSPISaveLog"), "tabMain").at(496, 618, 85, 28).locks("LRB").tab(13)
                .caption("Save Log...").on({"Action"})},
      {173, spiRow(pushButton("btnSPIClearLog"), "tabMain").at(402, 618, 85, 28).locks("LB").tab(12)
                .caption("Clear").on({"Action"})},
  };
}
