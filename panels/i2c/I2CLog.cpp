// The I2C transaction log's buttons: Clear and the export to a text file.
#include "mainwindow/MainWindow.h"
#include "panels/LogExport.h"

void MainWindow::btnI2CClearLog_Action(QPushButton*) { lstI2CTransactionLog()->RemoveAllRows(); }

// Builds the CSV text of the I2C log: the fixed header, then each row's first five cells joined by
// csvLine, with every line ending in a line feed.
QString MainWindow::i2cLogText() {
  Listbox* log = lstI2CTransactionLog();
  QString text = QStringLiteral("Time, Address, R/W, Len, Data\n");
  for (int row = 0; row < log->RowCount(); ++row) {
    QStringList cells;
    for (int column = 0; column < 5; ++column) cells << log->CellTextAt(row, column);
    text += logexport::csvLine(cells) + QLatin1Char('\n');
  }
  return text;
}

void MainWindow::btnI2CSaveLog_Action(QPushButton*) {
  // The suggested name carries no extension.
  logexport::saveAs(QStringLiteral("Save I2C Transaction Log As..."), QStringLiteral("I2CLog"), i2cLogText());
}
