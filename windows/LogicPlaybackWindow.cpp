/*
 * Builds the single capture playback window. Helper functions turn position, size and text into
 * property lists for each control kind, and layoutDescription() gathers them behind a window blob.
 * The constructor builds the layout, sets the log list's scroll bars and runs Event_Open to fill
 * the choices and defaults. The three protocol groups share one rectangle, and
 * cboPlaybackProtocol_Change shows the group matching the chosen protocol and hides the others.
 * The event names given to a spec, Action and Change, match the handler names at the end.
 */
#include "windows/LogicPlaybackWindow.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>

#include "platform/Controls.h"
#include "platform/Seams.h"
#include "platform/WidgetHelpers.h"

namespace {

// Guarded pointer behind instance() and exists(): null again once the window is deleted on close.
QPointer<LogicPlaybackWindow> thePlayback;

using Props = QList<blob::NamedValue>;

// Properties every visible control of the form carries.
Props placed(const QString& parent, int left, int top, int width, int height, int tabIndex) {
  // InitialParent names the group a control sits in, or is empty for the window itself. Left and
  // Top are in window coordinates even for children: the SPI labels at 40,117 fall inside their
  // group at 20,100.
  return {{"Height", height},   {"InitialParent", parent}, {"Italic", false},   {"Left", left},
          {"LockBottom", false}, {"LockLeft", true},       {"LockRight", false}, {"LockTop", true},
          {"TabIndex", tabIndex}, {"TabPanelIndex", 0},    {"TabStop", true},    {"Top", top},
          {"Transparent", false}, {"Underline", false},    {"Width", width},     {"Bold", false},
          {"AllowAutoDeactivate", true}};
}

// A caption ending in a colon is set in Calibri 14; everything else uses the
// system font.
ControlSpec label(const char* name, const QString& parent, int l, int t, int w, int h, const QString& text) {
  // Only captions ending in a colon count as headings: "Clock Frequency:" does, "kHz" does not.
  const bool heading = text.endsWith(QLatin1Char(':'));
  Props p = placed(parent, l, t, w, h, 0);
  p += Props{{"FontName", heading ? "Calibri" : "System"}, {"FontSize", heading ? 14 : 0}, {"FontUnit", 0},
             {"Multiline", false}, {"Selectable", false}, {"TextAlignment", 1}, {"TextColor", 0x000000},
             {"Text", text}};
  return {"Label", name, p};
}

ControlSpec textField(const char* name, const QString& parent, int l, int t, int w, int h, int tab) {
  Props p = placed(parent, l, t, w, h, tab);
  p += Props{{"AllowFocusRing", true}, {"AllowSpellChecking", false}, {"BackgroundColor", 0xFFFFFF},
             {"FontName", "System"}, {"FontSize", 0}, {"FontUnit", 0}, {"Format", ""},
             {"HasBorder", true}, {"Hint", ""}, {"MaximumCharactersAllowed", 0}, {"Password", false},
             {"ReadOnly", false}, {"TextAlignment", 0}, {"TextColor", 0x000000}, {"Tooltip", ""},
             {"ValidationMask", ""}, {"Text", ""}};
  return {"TextField", name, p};
}

// Events default to none, so a combo box gets a Change entry only where one is passed, here only
// for the protocol choice.
ControlSpec comboBox(const char* name, const QString& parent, int l, int t, int w, int h, int tab,
                     QStringList events = {}) {
  Props p = placed(parent, l, t, w, h, tab);
  p += Props{{"AllowAutoComplete", false}, {"AllowFocusRing", true}, {"FontName", "System"},
             {"FontSize", 0}, {"FontUnit", 0}, {"Hint", ""}, {"InitialValue", ""},
             {"SelectedRowIndex", 0}, {"Tooltip", ""}};
  return {"ComboBox", name, p, events};
}

ControlSpec groupBox(const char* name, int l, int t, int w, int h, int tab, const QString& caption) {
  Props p = placed("", l, t, w, h, tab);
  p += Props{{"Caption", caption}, {"FontName", "System"}, {"FontSize", 0}, {"FontUnit", 0}, {"Tooltip", ""}};
  return {"GroupBox", name, p};
}

ControlSpec pushButton(const char* name, int l, int t, int w, int h, int tab, const QString& caption,
                       QStringList events = {}) {
  Props p = placed("", l, t, w, h, tab);
  p += Props{{"Cancel", false}, {"Caption", caption}, {"Default", false}, {"FontName", "System"},
             {"FontSize", 0}, {"FontUnit", 0}, {"MacButtonStyle", 0}, {"Tooltip", ""}};
  return {"PushButton", name, p, events};
}

ControlSpec logList() {
  // The list sits inside the log group's 20,275 460 x 160 rectangle, at 27,300 and 440 x 126.
  Props p = placed("gpbPlaybackLog", 27, 300, 440, 126, 0);
  p += Props{{"AllowAutoHideScrollbars", true}, {"AllowExpandableRows", false}, {"AllowFocusRing", true},
             {"AllowResizableColumns", false}, {"AllowRowDragging", false}, {"AllowRowReordering", false},
             {"ColumnCount", 1}, {"ColumnWidths", ""}, {"DefaultRowHeight", -1},
             {"DropIndicatorVisible", false}, {"FontName", "System"}, {"FontSize", 0}, {"FontUnit", 0},
             {"GridLinesHorizontalStyle", 0}, {"GridLinesVerticalStyle", 0}, {"HasBorder", true},
             {"HasHeader", false}, {"HasHorizontalScrollbar", false}, {"HasVerticalScrollbar", true},
             {"HeadingIndex", -1}, {"InitialValue", ""}, {"RequiresSelection", false},
             {"RowSelectionType", 0}, {"Tooltip", ""}, {"_ScrollOffset", 0}, {"_ScrollWidth", -1}};
  return {"Listbox", "lstPlaybackLog", p};
}

}  // namespace

LogicPlaybackWindow* LogicPlaybackWindow::instance() {
  if (!thePlayback) thePlayback = new LogicPlaybackWindow();
  return thePlayback;
}

bool LogicPlaybackWindow::exists() { return !thePlayback.isNull(); }

LayoutDescription LogicPlaybackWindow::layoutDescription() {
  LayoutDescription d;
  d.windowBlob = makeWindowBlob({
      {"Width", 500}, {"Height", 478}, {"MinimumWidth", 64}, {"MinimumHeight", 64},
      {"MaximumWidth", 32000}, {"MaximumHeight", 32000}, {"Type", 0}, {"Title", "Logic Capture Playback"},
      {"HasCloseButton", true}, {"HasMaximizeButton", false}, {"HasMinimizeButton", true},
      {"HasFullScreenButton", false}, {"Resizeable", false}, {"Composite", false}, {"MacProcID", 0},
      {"FullScreen", false}, {"DefaultLocation", 0}, {"Visible", true}, {"HasBackgroundColor", false},
      {"BackgroundColor", 0xFFFFFF}, {"MenuBarVisible", true},
  });
  // These names are the InitialParent of the controls in each group and also the group entries'
  // own names below.
  const QString spi = "gpbSPISettings", i2c = "gpbI2CSettings", uart = "gpbUartSettings";
  // Each group entry comes before the controls that name it as parent. The SPI, I2C and UART
  // groups occupy the same 20,100 460 x 155 area, so only one may be visible at a time.
  const QList<ControlSpec> specs{
      label("lblCaptureFile", "", 20, 20, 125, 20, "Capture FIle:"),
      textField("txtCaptureFile", "", 20, 40, 365, 22, 1),
      pushButton("btnCaptureFileBrowse", 395, 40, 85, 22, 2, "Browse...", {"Action"}),
      label("lblCaptureProtocol", "", 20, 70, 125, 20, "Protocol:"),
      comboBox("cboPlaybackProtocol", "", 175, 70, 210, 22, 4, {"Change"}),
      groupBox("gpbSPISettings", 20, 100, 460, 155, 5, "SPI Settings"),
      label("lblSPIClkFreq", spi, 40, 117, 107, 20, "Clock Frequency:"),
      textField("txtSPIClkFreq", spi, 175, 116, 210, 22, 1),
      label("lblSPIClkFreqUnits", spi, 392, 116, 52, 20, "kHz"),
      label("lblSPIMode", spi, 40, 147, 106, 20, "SPI Mode:"),
      comboBox("cboSPIMode", spi, 175, 146, 210, 22, 4),
      groupBox("gpbI2CSettings", 20, 100, 460, 155, 6, "I2C Settings"),
      label("lblI2CClkFreq", i2c, 40, 137, 107, 20, "Clock Frequency:"),
      textField("txtI2CClkFreq", i2c, 175, 136, 210, 22, 1),
      label("lblI2CClkFreqUnits", i2c, 392, 136, 52, 20, "kHz"),
      label("lblI2CInternalPullUps", i2c, 40, 167, 106, 20, "Internal PullUps:"),
      comboBox("cboI2CInternalPullUps", i2c, 175, 166, 210, 22, 4),
      groupBox("gpbUartSettings", 20, 100, 460, 155, 7, "UART Settings"),
      label("lblUartBaudRate", uart, 40, 120, 85, 20, "Baudrate:"),
      textField("txtUartBaudRate", uart, 175, 119, 210, 22, 1),
      label("lblUartDataBits", uart, 40, 150, 85, 20, "Data Bits:"),
      comboBox("cboUARTDataBits", uart, 175, 149, 210, 22, 3),
      label("lblUartParity", uart, 40, 180, 85, 20, "Parity:"),
      comboBox("cboUARTParity", uart, 175, 179, 210, 22, 5),
      label("lblUartStopBits", uart, 40, 210, 85, 20, "Stop Bits:"),
      comboBox("cboUARTStopBits", uart, 175, 209, 210, 22, 7),
      groupBox("gpbPlaybackLog", 20, 275, 460, 160, 8, "Log"),
      logList(),
      pushButton("btnClearLog", 20, 447, 80, 22, 9, "Clear Log", {"Action"}),
      pushButton("btnBeginStop", 373, 447, 107, 22, 10, "Begin Playback"),
  };
  // Entries keep the order of the list above.
  for (const ControlSpec& s : specs) d.entries.append(makeEntry(s));
  return d;
}

LogicPlaybackWindow::LogicPlaybackWindow() {
  // On a failed build nothing else runs: the scroll bars keep their defaults and the combo boxes
  // stay empty.
  if (!build(layoutDescription())) return;
  if (auto* log = layoutHost().control<Listbox>("lstPlaybackLog")) {
    log->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The single column never scrolls sideways; the vertical bar appears only when rows overflow.
    log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  Event_Open();
}

void LogicPlaybackWindow::Event_Open() {
  const LayoutHost& host = layoutHost();
  // Each call looks the control up by name, so a missing control yields null for that step alone.
  auto combo = [&](const char* name) { return host.control<QComboBox>(name); };
  auto field = [&](const char* name) { return host.control<QLineEdit>(name); };
  // Choosing the first protocol runs the change handling, so the form opens
  // with the SPI group alone.
  auto choices = [&](const char* name, const QStringList& rows, int row) {
    widgets::fillChoices(combo(name), rows, row);
    widgets::setAutoComplete(combo(name), true);
  };
  // Row 0 is SPI, so the form opens on the SPI group.
  choices("cboPlaybackProtocol", {"SPI", "I2C", "UART"}, 0);
  // I2C defaults to 400 kHz and the UART to 9600 baud; the SPI clock field stays empty.
  if (QLineEdit* f = field("txtI2CClkFreq")) f->setText(QStringLiteral("400"));
  choices("cboI2CInternalPullUps", {"ENABLED", "DISABLED"}, 0);
  if (QLineEdit* f = field("txtUartBaudRate")) f->setText(QStringLiteral("9600"));
  // Row 3 of the data bits is "8".
  choices("cboUARTDataBits", {"5", "6", "7", "8"}, 3);
  choices("cboUARTParity", {"NONE", "ODD", "EVEN"}, 0);
  choices("cboUARTStopBits", {"1", "2"}, 0);
}

void LogicPlaybackWindow::cboPlaybackProtocol_Change(QComboBox* sender) {
  const QString protocol = sender->currentText();
  // names and groups are parallel lists: the group at a name's index belongs to that protocol.
  const QStringList names{"SPI", "I2C", "UART"};
  const QStringList groups{"gpbSPISettings", "gpbI2CSettings", "gpbUartSettings"};
  int chosen = -1;
  for (int i = 0; i < names.size(); ++i)
    if (protocol.compare(names[i], Qt::CaseInsensitive) == 0) chosen = i;
  if (chosen < 0) return;  // any other text leaves the groups as they are
  for (int i = 0; i < groups.size(); ++i)
    if (auto* g = layoutHost().control<QGroupBox>(groups[i])) g->setVisible(i == chosen);
}

void LogicPlaybackWindow::btnCaptureFileBrowse_Action(QPushButton*) {
  // Only CSV files are offered, starting in the folder that seams::startFolder() gives.
  const QString chosen = seams::fileDialogs().openFile(QStringLiteral("Select Exported Capture File..."),
                                                       seams::startFolder(),
                                                       {QStringLiteral("CSV File (*.csv)")});
  if (chosen.isEmpty()) return;  // cancelled: the field keeps its text
  if (auto* f = layoutHost().control<QLineEdit>("txtCaptureFile"))
    f->setText(QDir::toNativeSeparators(QFileInfo(chosen).absoluteFilePath()));
}

void LogicPlaybackWindow::btnClearLog_Action(QPushButton*) {
  // Clears every row; the other fields are left as they are.
  if (auto* log = layoutHost().control<Listbox>("lstPlaybackLog")) log->RemoveAllRows();
}
