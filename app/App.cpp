#include "app/App.h"

#include <QFont>

#include <cstdio>

std::atomic<bool> App::isExit{false};
std::mutex App::logMutex_;
App::LogSink App::sink_;

App::App(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("Lumarex"));
  setOrganizationName(QStringLiteral("Tavri LLC"));
  setApplicationVersion(versionText());
}

App::~App() = default;

App* App::instance() { return qobject_cast<App*>(QCoreApplication::instance()); }

void App::DebugLog(const QString& message) {
  const QString entry = QStringLiteral("[TAVRI] ") + message;
  std::lock_guard<std::mutex> lock(logMutex_);
  if (sink_) {
    sink_(entry);
    return;
  }
  const QByteArray bytes = entry.toUtf8();
  std::fprintf(stderr, "%s\n", bytes.constData());
  std::fflush(stderr);
}

App::LogSink App::setLogSink(LogSink sink) {
  std::lock_guard<std::mutex> lock(logMutex_);
  LogSink previous = std::move(sink_);
  sink_ = std::move(sink);
  return previous;
}

QString App::versionText() {
  return QStringLiteral("%1.%2.%3").arg(MajorVersion).arg(MinorVersion).arg(BugVersion);
}

QString App::copyrightText() {
  return QStringLiteral("Copyright \u00A9 2021 Tavri LLC. All rights reserved.");
}

QDate App::BuildDate() { return QDate(2021, 8, 10); }

void App::installFontSubstitutions() {
  // Calibri is served by its metric-compatible twin Carlito.
  QFont::insertSubstitution(QStringLiteral("Calibri"), QStringLiteral("Carlito"));
  QFont::insertSubstitution(QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"));
}
