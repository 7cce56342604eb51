// The I2C transaction log's buttons: Clear and the export to a text file.
#include <QDir>
#include <QSaveFile>

#include "app/App.h"
#include "mainwindow/MainWindow.h"
#include "panels/spi_uart_io/LogExport.h"
#include "platform/Seams.h"

void MainWindow::btnI2CClearLog_Action(QPushButton*) { lstI2CTransactionLog()->RemoveAllRows(); }

bool MainWindow::writeI2CLog(const QString& path) {
  Listbox* log = lstI2CTransactionLog();
  QString text = QStringLiteral("Time, Address, R/W, Len, Data\n");
  for (int row = 0; row < log->RowCount(); ++row) {
    QStringList cells;
    for (int column = 0; column < 5; ++column) cells << log->CellTextAt(row, column);
    text += logexport::csvLine(cells) + QLatin1Char('\n');
  }
  // Written whole or not at all: a failed save leaves an existing file intact.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  file.write(text.toUtf8());
  return file.commit();
}

void MainWindow::btnI2CSaveLog_Action(QPushButton*) {
  const QString path = seams::fileDialogs().saveFile(
      QStringLiteral("Save I2C Transaction Log As..."), QDir(seams::startFolder()).filePath(QStringLiteral("I2CLog")),
      {QStringLiteral("Text File (*.txt)"), QStringLiteral("CSV File (*.csv)")});
  if (path.isEmpty()) return;
  if (writeI2CLog(path)) return;
  App::DebugLog(QStringLiteral("btnI2CSaveLog: could not write ") + path);
  seams::MsgBox(QStringLiteral("The I2C log could not be saved to ") + QDir::toNativeSeparators(path) +
                QStringLiteral("."));
}
