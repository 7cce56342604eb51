#pragma once

#include <QMainWindow>
#include <QPointer>

#include "platform/Controls.h"
#include "platform/LayoutHost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

// The application's one main window: hub of the adapter state and home of
// every control handler (`<control>_<Event>`, bound by name by the layout).
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  // The one instance, created on first use.
  static MainWindow* instance();
  static bool exists();

  // Constructs the window: Layout, CreateControls, AddMenuHandlers, Open.
  // `open` false stops after the controls (for tests of the design alone).
  explicit MainWindow(bool open = true);
  ~MainWindow() override;

  // Construction steps, in the order the window raises them.
  bool Layout();
  bool CreateControls();
  void AddMenuHandlers();
  void Event_Open();
  void Event_Close();

  LayoutHost& layoutHost() { return *layout_; }
  const LayoutHost& layoutHost() const { return *layout_; }
  bool constructionFailed() const { return !constructed_; }

  // Two hexadecimal digits of a byte value; "Error" above 255.
  static QString Hex8(qint64 value);
  void enableHelpTags(bool enable);

  // Control accessors: every call looks the control up in the registry.
  QPushButton* btnExit() const { return layout_->control<QPushButton>("btnExit"); }
  TabPanel* tabMain() const { return layout_->control<TabPanel>("tabMain"); }
  QLabel* lblModeFooter() const { return layout_->control<QLabel>("lblModeFooter"); }
  QPushButton* btnActivateI2C() const { return layout_->control<QPushButton>("btnActivateI2C"); }

  // Handlers.
  Q_INVOKABLE void tabMain_Change(TabPanel* sender);
  Q_INVOKABLE void btnExit_Action(QPushButton* sender);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  LayoutHost* layout_ = nullptr;
  QWidget* content_ = nullptr;
  bool constructed_ = false;
  bool closing_ = false;
};
