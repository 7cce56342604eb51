#include "mainwindow/MainWindowLayout.h"

// Controls directly on the window, the Device page and the window's
// non-visual controls.
QList<NumberedControl> frameControls() {
  const char* calibri = "Calibri";
  return {
      {1, {"PushButton", "btnExit",
           {{"AllowAutoDeactivate", true}, {"Bold", true}, {"Cancel", false}, {"Caption", "Exit"},
            {"Default", false}, {"FontName", calibri}, {"FontSize", 14}, {"FontUnit", 0},
            {"Height", 28}, {"Italic", false}, {"Left", 528}, {"LockBottom", true},
            {"LockLeft", false}, {"LockRight", true}, {"LockTop", false}, {"MacButtonStyle", 0},
            {"TabIndex", 0}, {"TabPanelIndex", 0}, {"TabStop", true},
            {"Tooltip", "Quit the application"}, {"Top", 665}, {"Transparent", false},
            {"Underline", false}, {"Width", 80}},
           {"Action"}}},
      {5, {"TabPanel", "tabMain",
           {{"AllowAutoDeactivate", true}, {"AllowFocusRing", false}, {"Bold", true},
            {"FontName", calibri}, {"FontSize", 14}, {"FontUnit", 0}, {"HasBackgroundColor", false},
            {"Height", 600}, {"Italic", false}, {"Left", 20}, {"LockBottom", true}, {"LockLeft", true},
            {"LockRight", true}, {"LockTop", true}, {"SmallTabs", false},
            {"TabDefinition", "Device\nIO\nSPI\nI2C\nUART"}, {"TabIndex", 7}, {"TabPanelIndex", 0},
            {"TabStop", true}, {"Top", 60}, {"Transparent", false}, {"Underline", false}, {"Value", 0},
            {"Width", 600}},
           {"Change"}}},
      {203, {"Label", "lblModeFooter",
             {{"AllowAutoDeactivate", true}, {"Bold", false}, {"FontName", "System"}, {"FontSize", 0},
              {"FontUnit", 0}, {"Height", 20}, {"Italic", false}, {"Left", 23}, {"LockBottom", true},
              {"LockLeft", true}, {"LockRight", false}, {"LockTop", false}, {"Multiline", false},
              {"Selectable", false}, {"TabIndex", 8}, {"TabPanelIndex", 0}, {"TabStop", true},
              {"TextAlignment", 1}, {"TextColor", 0x393A3A}, {"Top", 669}, {"Transparent", false},
              {"Underline", false}, {"Width", 142}, {"Text", "Mode : Disconnected"}}}},
  };
}

QList<NumberedControl> ioPageControls() { return {}; }
QList<NumberedControl> spiPageControls() { return {}; }
QList<NumberedControl> i2cPageControls() { return {}; }
QList<NumberedControl> uartPageControls() { return {}; }
