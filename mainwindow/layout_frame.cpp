/*
 * Builds the numbered control list for the window itself, its Device page and its non-visual
 * objects, as data only. An entry pairs a number with either a chained DesignRow or a braced type,
 * name, property list and event list. The lambdas fix what a family of controls shares, so each
 * entry adds only place, caption and tab number. Numbers run 0 to 19, then 174 and 198 to 205.
 */
#include "mainwindow/DesignRow.h"
#include "mainwindow/MainWindowLayout.h"

// Controls directly on the window, the Device page and the window's
// non-visual controls.
QList<NumberedControl> frameControls() {
  const char* calibri = "Calibri";
  const char* consolas = "Consolas";
  // The Device page's place on tabMain. With the IO page's 2 and the I2C page's 4, it matches each
  // name's place in TabDefinition counted from 1.
  const int device = 1;
  // All four Device buttons are 130 by 28, raise Action and are created disabled; btnSwitchDap is
  // hidden too.
  auto deviceButton = [&](const char* name, int left, int top, const char* caption, int tabIndex) {
    return pushButton(name).in("tabMain", device).at(left, top, 130, 28).font(calibri, 14, true)
        .caption(caption).tab(tabIndex).on({"Action"});
  };
  // The LED sliders stand 36 apart (tops 125, 161, 197) and take tab numbers 0 to 2 in GroupBox1.
  // Only a maximum, 255, is set here.
  auto ledSlider = [&](const char* name, int top, int tabIndex) {
    return slider(name).in("GroupBox1", device).at(70, top, 100, 24).set("MaximumValue", 255)
        .tab(tabIndex).on({"ValueChanged"});
  };
  // Each letter label sits one pixel above its slider (124 against 125) and ends two pixels short
  // of it (49 + 19 = 68, with the slider at 70).
  auto ledLabel = [&](const char* name, int top, const char* text, int tabIndex) {
    return label(name).in("GroupBox1", device).at(49, top, 19, 20).font(calibri, 0)
        .set("TextAlignment", 2).tab(tabIndex).text(text);
  };
  // In GroupBox2 the txt labels start empty and the lbl labels carry FW:, HW: and CMD:, with tab
  // numbers 0 to 5 between them.
  auto versionLabel = [&](const char* name, int left, int top, int width, int height, const char* text,
                          int tabIndex) {
    return label(name).in("GroupBox2", device).at(left, top, width, height).font(consolas, 0)
        .set("TextAlignment", 1).tab(tabIndex).text(text);
  };
  // Entries 0, 202, 204 and 205 are braced non-visual objects: the serial port at 115200 baud and
  // 8 bits, and two timers with periods 20 and 100.
  return {
      {0, {"Serial", "COMPort",
           {{"Baud", 115200}, {"Bits", 8}, {"CTS", false}, {"DTR", false}, {"Parity", 0},
            {"Stop", 0}, {"XON", false}},
           {"DataAvailable", "LineStateChanged"}}},
      {1, pushButton("btnExit").at(528, 665, 80, 28).locks("RB").font(calibri, 14, true).caption("Exit")
              .tip("Quit the application").tab(0).on({"Action"})},
      {2, pushButton("btnConnDisconn").at(412, 21, 104, 28).font(calibri, 14, true).caption("Connect")
              .disabled().tab(1).on({"Action"})},
      {3, pushButton("btnRefresh").at(516, 21, 104, 28).font(calibri, 14, true).caption("Refresh").tab(2)
              .on({"Action"})},
      {4, comboBox("cboHostAdapterList").at(20, 22, 386, 24).font(calibri, 14, true).tab(0).on({"KeyDown"})},
      {5, tabPanel("tabMain").at(20, 60, 600, 600).locks("LTRB").font(calibri, 14, true)
              .set("TabDefinition", "Device\nIO\nSPI\nI2C\nUART").tab(7).on({"Change"})},
      {6, groupBox("GroupBox1").in("tabMain", device).at(40, 98, 143, 160).font(consolas, 0).caption("LED")
              .tab(0)},
      {7, ledSlider("sldrRed", 125, 0)},
      {8, ledSlider("sldrGreen", 161, 1)},
      {9, ledSlider("sldrBlue", 197, 2)},
      {10, ledLabel("LedColorRed", 124, "R", 3)},
      {11, ledLabel("LedColorGreen", 160, "G", 4)},
      {12, ledLabel("LedColorBlue", 196, "B", 5)},
      {13, groupBox("GroupBox2").in("tabMain", device).at(195, 98, 146, 160).font(calibri, 14)
               .caption("Version Info").tab(1)},
      {14, versionLabel("txtFWVersion", 233, 125, 99, 29, "", 0)},
      {15, versionLabel("txtHWVersion", 233, 157, 99, 29, "", 1)},
      {16, versionLabel("lblFwVer", 208, 130, 25, 20, "FW:", 2)},
      {17, versionLabel("lblHwVer", 208, 161, 25, 20, "HW:", 3)},
      {18, versionLabel("lblCMDVer", 208, 192, 33, 20, "CMD:", 4)},
      {19, versionLabel("txtCMDVersion", 246, 188, 85, 29, "", 5)},
      {174, deviceButton("btnCheckForFWUpdate", 366, 183, "Update FW", 2).disabled()},
      {198, deviceButton("btnReset", 366, 111, "Reset", 3).disabled()},
      {199, deviceButton("btnBtldr", 366, 147, "Bootloader", 4).disabled()},
      {200, deviceButton("btnSwitchDap", 367, 220, "Switch to DAPLink", 5).disabled().hidden()},
      {201, canvas("DevicePinout").in("tabMain", device).at(28, 282, 584, 353).tab(6).on({"Paint"})},
      {202, {"Timer", "pollTimer", {{"Mode", 0}, {"Period", 20}, {"Tolerance", 0}}, {"Action"}}},
      {203, label("lblModeFooter").at(23, 669, 142, 20).locks("LB").set("AllowAutoDeactivate", false)
                .set("TextAlignment", 1).set("TextColor", 0x393A3A).tab(8).text("Mode : Disconnected")},
      {204, {"URLConnection", "tavriCDN", {{"AllowCertificateValidation", true}}, {"FileReceived"}}},
      {205, {"Timer", "disconnectTimer", {{"Mode", 0}, {"Period", 100}, {"Tolerance", 0}}, {"Action"}}},
  };
}
