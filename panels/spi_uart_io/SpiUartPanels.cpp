// The SPI and UART pages' reply results.
#include "app/App.h"
#include "mainwindow/HeldSetting.h"
#include "mainwindow/MainWindow.h"
#include "platform/Seams.h"

void MainWindow::updateSPIPanel(QString kind, int status) {
  App::DebugLog(QStringLiteral("updateSPIPanel: kind = %1, status = %2").arg(kind).arg(status));
  // Bits per transfer and mode keep the user's choice; only the bit order
  // follows the adapter.
  if (kind.compare(QLatin1String("BITORDER"), Qt::CaseInsensitive) != 0) return;
  if (status != 1) {
    seams::MsgBox(QStringLiteral("Error setting SPI Bitorder"));
    return;
  }
  if (!tavri_) return;
  QRadioButton* reported = tavri_->spi0LSBFirst == 1 ? rdoSPILSBFirst() : rdoSPIMSBFirst();
  reported->setChecked(true);
  heldsetting::hold(reported);
}

void MainWindow::updateUARTPanel(QString kind, int status, QString text) {
  App::DebugLog(QStringLiteral("updateUARTPanel: kind = %1, status = %2, text = %3").arg(kind).arg(status).arg(text));
  if (kind.compare(QLatin1String("RXDATA"), Qt::CaseInsensitive) == 0) {
    // The far side's line ends arrive as escape texts; "\n\r" is one line
    // end. Real line ends (CR LF as framed, also when its CR came alone in
    // the delivery before) the traffic view shows as one each.
    const QString eol = QStringLiteral("\n");
    text.replace(QLatin1String("\\n\\r"), eol, Qt::CaseInsensitive);
    text.replace(QLatin1String("\\n"), eol, Qt::CaseInsensitive);
    text.replace(QLatin1String("\\r"), eol, Qt::CaseInsensitive);
    appendUartTraffic(text);
  } else if (kind.compare(QLatin1String("BAUD"), Qt::CaseInsensitive) == 0) {
    if (status < 300 || status > 1000000) {
      seams::MsgBox(QStringLiteral("Error getting UART Baudrate"));
      return;
    }
    txtUartBaudRate()->setText(QString::number(status));
    heldsetting::hold(txtUartBaudRate());
  }
}
