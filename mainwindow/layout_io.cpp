/*
 * Generates the IO page's five pin rows from one description per element name. ioElement gives an
 * element's design for a pin and ioTabIndex its keyboard order. ioPageControls walks pins 0 to 4
 * through each row's name order, handing out consecutive creation numbers. Both order lists hold
 * the same 19 names, so the five rows take numbers 23 to 117.
 */
#include "mainwindow/DesignRow.h"
#include "mainwindow/MainWindowLayout.h"


// The five pin rows of the IO page. Every array element is row 0's design
// moved down 110 pixels per pin; the element number is the pin number.
namespace {

constexpr int kIOPage = 2;
constexpr int kRowPitch = 110;
// With 19 elements per row, row 0 takes 23 to 41 and row 4 ends at 117.
constexpr int kFirstNumber = 23;  // creation number of row 0's group box

// Row 0 creates its elements in the arrays' own order; the later rows start
// with the mode list and the name label.
const QStringList kRow0Order{
    "gpbIOCtrl",        "lblIOCtrlStatus", "btnSetHighIO",      "btnSetLowIO",       "lblValueUnitsIO",
    "txtValueIO",       "lblValueTitleIO", "btnUpdateValueIO",  "sldOutValueIO",     "lblFreqTitleIO",
    "lblDutyTitleIO",   "sldPWMDutyIO",    "sldPWMFreqIO",      "lblPWMDutyUnitsIO", "lblPWMFreqUnitsIO",
    "txtPWMDutyIO",     "txtPWMFreqIO",    "cboModeIO",         "lblNameIO"};
// This list holds the same 19 names as row 0's. Only the creation numbers and the in-box tab
// numbers of rows 1 to 4 depend on its order.
const QStringList kLaterRowOrder{
    "cboModeIO",        "lblNameIO",       "gpbIOCtrl",         "lblIOCtrlStatus",   "lblValueTitleIO",
    "txtValueIO",       "lblValueUnitsIO", "btnUpdateValueIO",  "btnSetHighIO",      "btnSetLowIO",
    "sldOutValueIO",    "lblFreqTitleIO",  "lblDutyTitleIO",    "sldPWMFreqIO",      "sldPWMDutyIO",
    "txtPWMFreqIO",     "lblPWMFreqUnitsIO", "txtPWMDutyIO",    "lblPWMDutyUnitsIO"};

// Element `name` of row `pin`.
DesignRow ioElement(const QString& name, int pin) {
  const QString box = QStringLiteral("gpbIOCtrl$%1").arg(pin);
  // The row offset: pin 3 moves every top down 330, so its group box sits at 100 + 330 = 430.
  const int dy = kRowPitch * pin;
  const char* calibri = "Calibri";
  // Every element except the group box, mode list and name label goes into its own pin's box,
  // gpbIOCtrl$ followed by the pin, and carries the pin as element number.
  auto inBox = [&](DesignRow r, int left, int top, int width, int height) {
    r.in(box, kIOPage).at(left, top + dy, width, height).element(pin);
    return r;
  };
  auto rowLabel = [&](int left, int top, int width, const char* text, const char* edges = "LT") {
    return inBox(label(name), left, top, width, 20).font(calibri, 14).locks(edges).text(text).hidden();
  };
  auto rowButton = [&](int left, int top, int width, const char* caption, const char* edges = "LT") {
    return inBox(pushButton(name), left, top, width, 28).font(calibri, 14).locks(edges).caption(caption)
        .hidden().on({"Action"});
  };
  // All entry fields sit at 510 and are 50 wide. The output value field has no focus ring; the two
  // PWM fields have one.
  auto rowField = [&](int top, bool focusRing) {
    return inBox(textField(name), 510, top, 50, 28).font(calibri, 14).locks("TR")
        .set("AllowFocusRing", focusRing).hidden();
  };
  // The output and duty sliders run 0 to 1024 in steps of 1 and 20, and only duty scrolls live.
  // Frequency runs 750 to 80000, starts at 10000 and moves in steps of 100 and 1000.
  auto rowSlider = [&](int top, int min, int max, int value, int lineStep, int pageStep, bool live) {
    return inBox(slider(name), 320, top, 175, 24).locks("LTR").set("MinimumValue", min)
        .set("MaximumValue", max).set("Value", value).set("LineStep", lineStep).set("PageStep", pageStep)
        .set("AllowLiveScrolling", live).hidden().on({"ValueChanged"});
  };
  if (name == "gpbIOCtrl")
    return groupBox(name).in("tabMain", kIOPage).at(230, 100 + dy, 375, 100).font(calibri, 14).locks("LTR")
        .element(pin);
  // The status label is the one content given Visible true after being built hidden, and the one
  // locked to all four edges.
  if (name == "lblIOCtrlStatus")
    return rowLabel(250, 140, 335, "This channel is currently unassigned.", "LTRB").set("Italic", true)
        .set("TextAlignment", 2).set("Visible", true);
  if (name == "btnSetHighIO") return rowButton(320, 140, 85, "Set High");
  if (name == "btnSetLowIO") return rowButton(410, 140, 85, "Set Low");
  if (name == "lblValueUnitsIO") return rowLabel(564, 140, 30, "", "TR");
  if (name == "txtValueIO") return rowField(140, false);
  if (name == "lblValueTitleIO") return rowLabel(250, 143, 68, "Output");
  if (name == "btnUpdateValueIO") return rowButton(320, 139, 175, "Update", "LTR");
  if (name == "sldOutValueIO") return rowSlider(138, 0, 1024, 0, 1, 20, false);
  if (name == "lblFreqTitleIO") return rowLabel(250, 123, 68, "Frequency");
  if (name == "lblDutyTitleIO") return rowLabel(250, 157, 68, "Duty Cycle");
  if (name == "sldPWMDutyIO") return rowSlider(155, 0, 1024, 0, 1, 20, true);
  if (name == "sldPWMFreqIO") return rowSlider(121, 750, 80000, 10000, 100, 1000, true);
  if (name == "lblPWMDutyUnitsIO") return rowLabel(564, 157, 30, "", "TR");
  if (name == "lblPWMFreqUnitsIO") return rowLabel(564, 123, 30, "Hz", "TR");
  if (name == "txtPWMDutyIO") return rowField(157, true);
  if (name == "txtPWMFreqIO") return rowField(123, true);
  // Pin 1's mode list offers AOUT where the others offer PWM. Any name not matched above falls
  // through to the name label, which shows IO and the pin, such as IO3.
  if (name == "cboModeIO")
    return comboBox(name).in("tabMain", kIOPage).at(110, 138 + dy, 100, 24).font(calibri, 14)
        .set("InitialValue", pin == 1 ? "----\nDIN\nDOUT\nAOUT\nAIN" : "----\nDIN\nDOUT\nPWM\nAIN")
        .element(pin).on({"KeyDown", "Change"});
  // lblNameIO
  return label(name).in("tabMain", kIOPage).at(50, 135 + dy, 40, 30).font(calibri, 22, true)
      .text(QStringLiteral("IO%1").arg(pin)).element(pin);
}

// Keyboard order: inside a group box the 16 contents count from 0 in their
// creation order; on the page row 0 takes 0..2, row i 3i..3i+2.
int ioTabIndex(const QStringList& order, const QString& name, int pin) {
  // The group box, mode list and name label sit on the page itself. Pin 0 orders them box, list,
  // label (0, 1, 2); later pins order them list, label, box, so pin 2 gives 6, 7, 8.
  if (name == "gpbIOCtrl" || name == "cboModeIO" || name == "lblNameIO") {
    if (pin == 0) return name == "gpbIOCtrl" ? 0 : name == "cboModeIO" ? 1 : 2;
    return 3 * pin + (name == "cboModeIO" ? 0 : name == "lblNameIO" ? 1 : 2);
  }
  // Contents are indexed in the row's own order, so txtValueIO is 4 in row 0 but 2 in later rows.
  // A name in neither list would give -1.
  QStringList contents = order;
  contents.removeAll("gpbIOCtrl");
  contents.removeAll("cboModeIO");
  contents.removeAll("lblNameIO");
  return int(contents.indexOf(name));
}

}  // namespace

QList<NumberedControl> ioPageControls() {
  QList<NumberedControl> out;
  int number = kFirstNumber;
  // Pin 0 walks its own order; every later pin walks the shared one.
  for (int pin = 0; pin < 5; ++pin) {
    const QStringList& order = pin == 0 ? kRow0Order : kLaterRowOrder;
    for (const QString& name : order)
      out.append({number++, ioElement(name, pin).tab(ioTabIndex(order, name, pin))});
  }
  return out;
}
