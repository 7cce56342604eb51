// The check for a newer version of this application.
#include "app/App.h"
#include "app/SupportSite.h"
#include "devices/UpdateCheck.h"
#include "mainwindow/MainWindow.h"
#include "platform/Seams.h"

namespace {
// Only web pages are opened from the server's word; anything else (a local
// file, another program's scheme) is not.
bool isWebPage(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")) && !url.host().isEmpty();
}
}  // namespace

bool MainWindow::checkSoftwareUpdate(bool silent) {
  App::DebugLog(QStringLiteral("checkSoftwareUpdate: silent = ") + (silent ? "True" : "False"));
  const QUrl manifestUrl = supportSite::updateServerPath(QStringLiteral("/sw/lumarex/latest.json"));
  // The window goes on while the server answers, or does not (a firewall
  // that drops the packets). A silent check after a rebuild is not asked
  // again while a check waits; one from the menu takes a waiting one's
  // place. An answer that comes once Exit has begun is dropped.
  if (silent && softwareCheckWaiting_) {
    App::DebugLog(QStringLiteral("checkSoftwareUpdate: the last check still waits for its answer"));
    return true;
  }
  const quint64 check = ++softwareCheck_;
  softwareCheckWaiting_ = true;
  tavriCDN()->get(manifestUrl, updates::kManifestTimeoutSeconds, this, [this, check, silent](const URLConnection::Reply& reply) {
    if (check != softwareCheck_) return;
    softwareCheckWaiting_ = false;
    if (closing_ || App::isExit) {
      App::DebugLog(QStringLiteral("checkSoftwareUpdate: the answer came after Exit"));
      return;
    }
    softwareManifestArrived(reply, silent);
  });
  return true;
}

void MainWindow::softwareManifestArrived(const URLConnection::Reply& reply, bool silent) {
  const auto manifest = updates::manifestOf(
      reply, {QStringLiteral("vMajor"), QStringLiteral("vMinor"), QStringLiteral("vBuild"), QStringLiteral("url")},
      [](const QString& text) { App::DebugLog(QStringLiteral("checkSoftwareUpdate: ") + text); });
  if (!manifest) return;
  const QStringList server{manifest->value(QStringLiteral("vMajor")), manifest->value(QStringLiteral("vMinor")),
                           manifest->value(QStringLiteral("vBuild"))};
  const QStringList running{QString::number(App::MajorVersion), QString::number(App::MinorVersion),
                            QString::number(App::BugVersion)};
  if (updates::isNewer(server, running).value_or(false)) {
    seams::MessageBoxes::Dialog dialog;
    dialog.icon = seams::MessageBoxes::DialogIcon::Note;
    dialog.message = QStringLiteral("New Tavri Lumarex Version v") + server.join(QLatin1Char('.')) + QStringLiteral(" available.");
    dialog.explanation = QStringLiteral("Click Ok to Download the latest version.");
    dialog.actionCaption = QStringLiteral("Ok");
    if (seams::messageBoxes().dialog(dialog)) {
      const QUrl page(manifest->value(QStringLiteral("url")));
      if (isWebPage(page)) {
        seams::urlOpener().open(page);
      } else {
        App::DebugLog(QStringLiteral("checkSoftwareUpdate: not a web page: ") + manifest->value(QStringLiteral("url")));
        seams::MsgBox(QStringLiteral("The download address given by the update server is not a web page."));
      }
    }
  } else if (!silent) {
    seams::MsgBox(QStringLiteral("Tavri Lumarex v") + running.join(QLatin1Char('.')) +
                  QStringLiteral(" is already the latest available."));
  }
}
