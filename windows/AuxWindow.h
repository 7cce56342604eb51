#pragma once

#include <QWidget>

#include "platform/LayoutHost.h"

class QPainter;
class QPixmap;

// Base of the small windows: a top-level window built by the layout
// mechanism (its property blob, then one creation batch), which ends itself
// when it closes. Its owner is the main window (seams::ownerWindow): a
// dialog kind stays its dialog, which the window manager keeps above it; a
// document window leaves it as its frame type is applied, and stands alone.
class AuxWindow : public QWidget {
  Q_OBJECT
 public:
  ~AuxWindow() override;

  LayoutHost& layoutHost() { return *layout_; }
  const LayoutHost& layoutHost() const { return *layout_; }
  bool constructionFailed() const { return !constructed_; }

  // Displays the window, or brings it forward when it is already open.
  void Show();
  // Shows the window application-modal and returns once it has closed; the
  // event loop keeps running meanwhile.
  void showModal();

 Q_SIGNALS:
  void closed();

 protected:
  AuxWindow();
  // A window with no owner (nullptr), or another one.
  explicit AuxWindow(QWidget* owner);
  // Applies the window's blob and creates its controls; to be called from the
  // derived constructor, so that the handlers are the derived class's.
  bool build(const LayoutDescription& layout);
  void closeEvent(QCloseEvent* event) override;

 private:
  LayoutHost* layout_;
  bool constructed_ = false;
};

// Draws the whole picture stretched over 0, 0 to width, height, ignoring its
// aspect ratio; draws nothing for a null picture.
void drawPictureStretched(QPainter* g, const QPixmap& picture, int width, int height);
