/*
 * Builds the design records that page tables list, one DesignRow per control. The constructor
 * writes the settings every control starts with. The kind functions add their kind's defaults on
 * top, some through the shared helpers withText, entry and oneLine. A table row then chains
 * setters that replace properties by name. Converting a row to ControlSpec hands over the finished
 * record.
 */
#include "mainwindow/DesignRow.h"

// Ends with LockLeft and LockTop true, LockRight and LockBottom false.
DesignRow::DesignRow(QString kind, QString name) {
  spec_.kind = std::move(kind);
  spec_.name = std::move(name);
  // Every visible control: enabled, shown, on the window, locked left and top.
  set("Enabled", true);
  set("Visible", true);
  set("AllowAutoDeactivate", true);
  set("TabPanelIndex", 0);
  set("TabStop", true);
  set("Transparent", false);
  set("Tooltip", "");
  locks("LT");
}

// Linear search by exact name. An existing property keeps its place and takes the new value; a new
// one is appended. So props never holds a name twice and stays in the order each name was first
// set.
DesignRow& DesignRow::set(const QString& property, const blob::Loose& value) {
  for (blob::NamedValue& nv : spec_.props) {
    if (nv.name == property) {
      nv.value = value;
      return *this;
    }
  }
  spec_.props.append({property, value});
  return *this;
}

DesignRow& DesignRow::at(int left, int top, int width, int height) {
  return set("Left", left).set("Top", top).set("Width", width).set("Height", height);
}

DesignRow& DesignRow::in(const QString& parent, int page) {
  return set("InitialParent", parent).set("TabPanelIndex", page);
}

DesignRow& DesignRow::font(const char* name, double size, bool bold) {
  return set("FontName", name).set("FontSize", size).set("Bold", bold);
}

// Every call writes all four locks, so a later call clears edges an earlier one set. Letters match
// case-sensitively: "LR" gives left and right true, top and bottom false.
DesignRow& DesignRow::locks(const char* edges) {
  const QString e = QString::fromLatin1(edges);
  return set("LockLeft", e.contains('L'))
      .set("LockTop", e.contains('T'))
      .set("LockRight", e.contains('R'))
      .set("LockBottom", e.contains('B'));
}

// Replaces the whole event list rather than adding to it.
DesignRow& DesignRow::on(const QStringList& events) {
  spec_.events = events;
  return *this;
}

DesignRow& DesignRow::element(int index) {
  spec_.element = index;
  return *this;
}

// Returns by value, so setters called on the row afterwards do not change a spec already taken.
DesignRow::operator ControlSpec() const { return spec_; }

namespace {

// Kinds that show text: the desktop's default font unless a row names one.
DesignRow withText(const QString& kind, const QString& name) {
  DesignRow r(kind, name);
  // font() with its default also writes Bold false, so every text kind carries FontName, FontSize,
  // Bold, FontUnit, Italic and Underline.
  r.font("System", 0).set("FontUnit", 0).set("Italic", false).set("Underline", false);
  return r;
}

// One-line and multi-line entry areas share their look.
DesignRow entry(const QString& kind, const QString& name) {
  DesignRow r = withText(kind, name);
  // Shared by text fields, numeric fields and text areas. textArea later turns AllowSpellChecking
  // on, which replaces this value in place.
  r.set("AllowFocusRing", true)
      .set("AllowSpellChecking", false)
      .set("AllowTabs", false)
      .set("BackgroundColor", 0xFFFFFF)
      .set("DataField", "")
      .set("DataSource", "")
      .set("HasBorder", true)
      .set("MaximumCharactersAllowed", 0)
      .set("ReadOnly", false)
      .set("TextAlignment", 0)
      .set("TextColor", 0x000000)
      .set("ValidationMask", "")
      .text("");
  return r;
}

DesignRow oneLine(const QString& kind, const QString& name) {
  DesignRow r = entry(kind, name);
  // One-line entries add Format, Hint and Password. textField and numericField differ only in
  // their kind text.
  r.set("Format", "").set("Hint", "").set("Password", false);
  return r;
}

}  // namespace

DesignRow pushButton(const QString& name) {
  DesignRow r = withText("PushButton", name);
  r.set("Cancel", false).set("Default", false).set("MacButtonStyle", 0).caption("");
  return r;
}

DesignRow label(const QString& name) {
  DesignRow r = withText("Label", name);
  r.set("DataField", "")
      .set("DataSource", "")
      .set("Multiline", false)
      .set("Selectable", false)
      .set("TextAlignment", 0)
      .set("TextColor", 0x000000)
      .text("");
  return r;
}

DesignRow textField(const QString& name) { return oneLine("TextField", name); }

DesignRow numericField(const QString& name) { return oneLine("enhanceTextField", name); }

DesignRow textArea(const QString& name) {
  DesignRow r = entry("TextArea", name);
  r.set("AllowSpellChecking", true)
      .set("AllowStyledText", true)
      .set("HasHorizontalScrollbar", false)
      .set("HasVerticalScrollbar", true)
      .set("HideSelection", true)
      .set("LineHeight", 0)
      .set("LineSpacing", 1.0)
      .set("Multiline", true);
  return r;
}

DesignRow comboBox(const QString& name) {
  DesignRow r = withText("ComboBox", name);
  r.set("AllowAutoComplete", false)
      .set("AllowFocusRing", true)
      .set("DataField", "")
      .set("DataSource", "")
      .set("Hint", "")
      .set("InitialValue", "")
      .set("SelectedRowIndex", 0);
  return r;
}

DesignRow groupBox(const QString& name) {
  DesignRow r = withText("GroupBox", name);
  r.caption("");
  return r;
}

DesignRow slider(const QString& name) {
  // Built without withText, so a slider carries no font properties.
  DesignRow r("Slider", name);
  r.set("AllowLiveScrolling", true)
      .set("LineStep", 1)
      .set("MaximumValue", 100)
      .set("MinimumValue", 0)
      .set("PageStep", 1)
      .set("TickMarkStyle", 0)
      .set("Value", 0);
  return r;
}

DesignRow radioButton(const QString& name) {
  DesignRow r = withText("RadioButton", name);
  r.caption("").set("Value", false);
  return r;
}

DesignRow checkBox(const QString& name) {
  DesignRow r = withText("CheckBox", name);
  r.caption("").set("DataField", "").set("DataSource", "").set("VisualState", 0);
  return r;
}

DesignRow listbox(const QString& name) {
  DesignRow r = withText("Listbox", name);
  r.set("AllowAutoHideScrollbars", true)
      .set("AllowExpandableRows", false)
      .set("AllowFocusRing", true)
      .set("AllowResizableColumns", false)
      .set("AllowRowDragging", false)
      .set("AllowRowReordering", false)
      .set("ColumnCount", 1)
      .set("ColumnWidths", "")
      .set("DataField", "")
      .set("DataSource", "")
      .set("DefaultRowHeight", -1)
      .set("DropIndicatorVisible", false)
      .set("GridLinesHorizontalStyle", 0)
      .set("GridLinesVerticalStyle", 0)
      .set("HasBorder", true)
      .set("HasHeader", false)
      .set("HasHorizontalScrollbar", false)
      .set("HasVerticalScrollbar", true)
      .set("HeadingIndex", -1)
      .set("InitialValue", "")
      .set("RequiresSelection", false)
      .set("RowSelectionType", 0);
  return r;
}

DesignRow canvas(const QString& name) {
  DesignRow r("Canvas", name);
  // Transparent and TabStop replace the constructor's defaults in place, keeping their earlier
  // position in props.
  r.set("DoubleBuffer", false).set("Transparent", true).set("TabStop", false);
  return r;
}

DesignRow tabPanel(const QString& name) {
  DesignRow r = withText("TabPanel", name);
  r.set("AllowFocusRing", false).set("HasBackgroundColor", false).set("SmallTabs", false).set("Value", 0);
  return r;
}
