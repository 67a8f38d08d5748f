// The tools dialog's keys: Enter and Escape close it and never press the focused button.
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

#include <cstdlib>

#include "ardweil/monitordlg.h"
#include "tests/ardweil/ardweilfixture.h"
#include "tests/support/offscreenapp.h"

namespace {

using namespace ardweiltest;

// The font variable is set before the application is requested, because fontconfig reads it when
// it loads its configuration. The tests need this application to exist before any widget is built.
QApplication& toolsapp() {
  // The build's font configuration (the DejaVu faces only), as the console tests draw with.
  ::setenv("FONTCONFIG_FILE", KVX_FONTCONFIG_FILE, 1);
  return offscreenapp("test_ardweil");
}

class ToolsDialog : public ARDWEILFIXTURE {};

// Matches the exact label and returns the first hit, or null when no button carries it.
QPushButton* button(QWidget& w, const char* text) {
  for (QPushButton* b : w.findChildren<QPushButton*>())
    if (b->text() == QLatin1String(text)) return b;
  return nullptr;
}

TEST_F(ToolsDialog, EnterAndEscapeCloseWithoutPressingTheFocusedButton) {
  toolsapp();
  FAKEHOST host;
  MONITOR monitor(host, "1.0.0.0");
  struct KEYCASE {
    int key;
    const char* focus;
    int result;
  };
  for (const KEYCASE& c : {KEYCASE{Qt::Key_Return, "Install", QDialog::Accepted},
                           KEYCASE{Qt::Key_Enter, "Import", QDialog::Accepted},
                           KEYCASE{Qt::Key_Escape, "Install", QDialog::Rejected}}) {
    SCOPED_TRACE(c.key);
    TOOLSDLG dlg(monitor, nullptr);
    // A new QDialog already reports 0, which is Rejected, so without -1 the Escape case could pass
    // although the dialog never finished.
    dlg.setResult(-1);
    int clicks = 0;
    for (QPushButton* b : dlg.findChildren<QPushButton*>()) {
      // Qt lets Enter press a default or autoDefault button, so neither property may be set on any
      // button.
      EXPECT_FALSE(b->autoDefault());
      EXPECT_FALSE(b->isDefault());
      QObject::connect(b, &QPushButton::clicked, [&clicks] { clicks++; });
    }
    dlg.show();
    QPushButton* focused = button(dlg, c.focus);
    ASSERT_NE(focused, nullptr);
    focused->setFocus();
    QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
    // Delivered straight to the button; a key it ignores travels on to its parent widgets.
    QApplication::sendEvent(focused, &press);
    QApplication::processEvents();
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), c.result);
  }
}

}  // namespace
