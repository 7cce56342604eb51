/*
 * Describes the UART page as numbered design rows. The activate button and the two log buttons sit
 * on tabMain. A settings group holds the baud field, three option lists and the start/stop button,
 * and a bridge group holds the transmit field, the Send button and the line-ending radios. Unlike
 * the SPI page, uartRow sets only the parent with the value 5, the geometry and the tab index, so
 * fonts come from the helpers or from individual rows. Both groups start disabled.
 */
#include "mainwindow/DesignRow.h"
#include "mainwindow/MainWindowLayout.h"
#include "protocol/UartBridge.h"

// The UART page: mode switch, line settings, the bridge traffic view and its
// log buttons.
QList<NumberedControl> uartPageControls() {
  const int uart = 5;
  const char* calibri = "Calibri";
  const char* settings = "gpbUARTSettings";
  const char* bridge = "gpbUartBridge";
  auto uartRow = [&](DesignRow r, const char* parent, int left, int top, int width, int height, int tabIndex) {
    r.in(parent, uart).at(left, top, width, height).tab(tabIndex);
    return r;
  };
  // Setting labels are 85 by 20 in Calibri 14 with TextAlignment 1. The four field labels stand at
  // left 60, 30 pixels apart from top 150, and the unit label at left 417 sits beside the baud
  // field.
  auto settingLabel = [&](const char* name, int left, int top, const char* text, int tabIndex) {
    return uartRow(label(name), settings, left, top, 85, 20, tabIndex).font(calibri, 14)
        .set("TextAlignment", 1).text(text);
  };
  // All three option lists share left 195 and width 210, lining up with the baud field above them
  // and the start/stop button below.
  auto settingList = [&](const char* name, int top, int tabIndex) {
    return uartRow(comboBox(name), settings, 195, top, 210, 26, tabIndex).on({"Change"});
  };
  // Line-ending radios are 65 wide at top 586 in the bridge group. They are placed 77 apart (284,
  // 361, 438, 515), which leaves 12 pixels between them; None starts selected.
  auto lineEnding = [&](const char* name, int left, const char* caption, int tabIndex) {
    return uartRow(radioButton(name), bridge, left, 586, 65, 20, tabIndex).font(calibri, 14).caption(caption);
  };
  return {
      {175, uartRow(pushButton("btnActivateUART"), "tabMain", 40, 95, 180, 28, 0).font(calibri, 14)
                .caption("Activate UART Mode").on({"Action"})},
      {176, uartRow(groupBox(settings), "tabMain", 40, 125, 560, 185, 1).caption("UART Settings").disabled()},
      {177, settingList("cboUARTStopBits", 242, 3)},
      {178, settingList("cboUARTParity", 213, 2)},
      {179, settingList("cboUARTDataBits", 183, 1)},
      {180, uartRow(numericField("txtUartBaudRate"), settings, 195, 149, 210, 28, 0).set("TextAlignment", 1)
                .on({"ApplyValue"})},
      {181, settingLabel("lblUartStopBits", 60, 240, "Stop Bits:", 4)},
      {182, settingLabel("lblUartParity", 60, 210, "Parity:", 5)},
      {183, settingLabel("lblUartDataBits", 60, 180, "Data Bits:", 6)},
      {184, settingLabel("lblUartBaudRate", 60, 150, "Baudrate:", 7)},
      {185, settingLabel("lblUartBaudUnits", 417, 151, "baud", 8)},
      {186, uartRow(pushButton("btnUARTStartStop"), settings, 195, 274, 210, 28, 4).caption(UartBridge::caption(false))
                .on({"Action"})},
      {187, uartRow(pushButton("btnUARTClearLog"), "tabMain", 412, 618, 85, 28, 3).font(calibri, 14)
                .locks("LB").caption("Clear").on({"Action"})},
      {188, uartRow(pushButton("btnUARTSaveLog"), "tabMain", 506, 618, 85, 28, 4).font(calibri, 14)
                .locks("LRB").caption("Save Log...").on({"Action"})},
      {189, uartRow(groupBox(bridge), "tabMain", 40, 317, 560, 294, 2).caption("UART Bridge").disabled()},
      // The traffic view lies over the bridge group, not in it: it stays
      // readable (scrolled, selected, copied) while the group is disabled.
      {190, uartRow(textArea("txtUartTraffic"), "tabMain", 60, 344, 520, 196, 0).set("TextAlignment", 1)
                .set("TabStop", false).on({"KeyDown"})},
      {191, uartRow(pushButton("btnUARTSend"), bridge, 500, 550, 80, 28, 6).caption("Send").on({"Action"})},
      {192, uartRow(textField("txtUartTransmit"), bridge, 60, 550, 436, 28, 5).set("TextAlignment", 1)},
      {193, lineEnding("rdoUartLineEndingNone", 284, "None", 7).set("Value", true)},
      {194, uartRow(label("lblUartLineEndings"), bridge, 60, 586, 85, 20, 4).font(calibri, 14)
                .set("TextAlignment", 1).text("Line Endings:")},
      {195, lineEnding("rdoUartLineEndingN", 361, "\\n", 8)},
      {196, lineEnding("rdoUartLineEndingR", 438, "\\r", 9)},
      {197, lineEnding("rdoUartLineEndingRN", 515, "\\r\\n", 10)},
  };
}
