// The I2C transaction log's buttons: Clear and the export to a text file.
#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

#include "app/App.h"
#include "mainwindow/MainWindow.h"
#include "platform/Seams.h"

namespace {

// A cell as one comma-separated field: as it is, unless a comma or a quote
// in it would split the line differently; then quoted, its quotes doubled.
QString csvField(const QString& cell) {
  if (!cell.contains(QLatin1Char(',')) && !cell.contains(QLatin1Char('"'))) return cell;
  QString quoted = cell;
  quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}  // namespace

void MainWindow::btnI2CClearLog_Action(QPushButton*) { lstI2CTransactionLog()->RemoveAllRows(); }

bool MainWindow::writeI2CLog(const QString& path) {
  Listbox* log = lstI2CTransactionLog();
  QString text = QStringLiteral("Time, Address, R/W, Len, Data\n");
  for (int row = 0; row < log->RowCount(); ++row) {
    QStringList fields;
    for (int column = 0; column < 5; ++column) fields << csvField(log->CellTextAt(row, column));
    text += fields.join(QStringLiteral(", ")) + QLatin1Char('\n');
  }
  // Written whole or not at all: a failed save leaves an existing file intact.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  file.write(text.toUtf8());
  return file.commit();
}

void MainWindow::btnI2CSaveLog_Action(QPushButton*) {
  const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  const QString path = seams::fileDialogs().saveFile(
      QStringLiteral("Save I2C Transaction Log As..."), QDir(desktop).filePath(QStringLiteral("I2CLog")),
      {QStringLiteral("Text File (*.txt)"), QStringLiteral("CSV File (*.csv)")});
  if (path.isEmpty()) return;
  if (writeI2CLog(path)) return;
  App::DebugLog(QStringLiteral("btnI2CSaveLog: could not write ") + path);
  seams::MsgBox(QStringLiteral("The I2C log could not be saved to ") + QDir::toNativeSeparators(path) +
                QStringLiteral("."));
}
