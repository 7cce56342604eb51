#pragma once

#include "platform/LayoutHost.h"

// One row of a page table: a control's design record, started with the
// settings its kind has unless a row says otherwise. Every setter replaces a
// property, so a row names only what sets the control apart.
class DesignRow {
 public:
  DesignRow(QString kind, QString name);

  DesignRow& set(const QString& property, const blob::Loose& value);
  // Window coordinates, whatever the parent.
  DesignRow& at(int left, int top, int width, int height);
  // The containing control ("" = the window) and the page of the tab panel
  // that shows it (0 = every page).
  DesignRow& in(const QString& parent, int page);
  DesignRow& tab(int tabIndex) { return set("TabIndex", tabIndex); }
  DesignRow& font(const char* name, double size, bool bold = false);
  // The window edges the control keeps its distance to: any of "LTRB".
  DesignRow& locks(const char* edges);
  DesignRow& text(const QString& t) { return set("Text", t); }
  DesignRow& caption(const QString& c) { return set("Caption", c); }
  DesignRow& tip(const QString& t) { return set("Tooltip", t); }
  DesignRow& disabled() { return set("Enabled", false); }
  DesignRow& hidden() { return set("Visible", false); }
  DesignRow& on(const QStringList& events);
  DesignRow& element(int index);

  operator ControlSpec() const;  // NOLINT: rows read as table entries

 private:
  ControlSpec spec_;
};

// The kinds, each with its default settings.
DesignRow pushButton(const QString& name);
DesignRow label(const QString& name);
DesignRow textField(const QString& name);
DesignRow numericField(const QString& name);  // enhanceTextField
DesignRow textArea(const QString& name);
DesignRow comboBox(const QString& name);
DesignRow groupBox(const QString& name);
DesignRow slider(const QString& name);
DesignRow radioButton(const QString& name);
DesignRow checkBox(const QString& name);
DesignRow listbox(const QString& name);
DesignRow canvas(const QString& name);
DesignRow tabPanel(const QString& name);
