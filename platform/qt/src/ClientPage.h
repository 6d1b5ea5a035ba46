#pragma once
// The scrollable page a form's controls live on. Internal to the Qt backend.

#include <QWidget>

namespace qt_backend {

// Its minimum size is the extent of its visible children, so the scroll area
// around it shows scroll bars exactly when the viewport is smaller than that;
// with no children it never does.
class ClientPage : public QWidget {
public:
  ClientPage();

protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void updateExtent();
};

}  // namespace qt_backend
