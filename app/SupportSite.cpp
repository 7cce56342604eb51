/*
 * Builds the maker's URLs from an environment override or a built-in default, then joins paths
 * below a base without doubling its slash.
 */
#include "app/SupportSite.h"

namespace supportSite {
namespace {
constexpr const char* kDefaultRoot = "https://support.tavri.com";
constexpr const char* kDefaultUpdateServer = "https://updates.tavri.com";

QUrl below(QUrl url, const QString& path) {
  QString base = url.path();
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  url.setPath(base + path);
  return url;
}
}  // namespace

QUrl urlSetting(const char* envName, const char* fallback) {
  const QString fromEnv = qEnvironmentVariable(envName).trimmed();
  const QUrl url(fromEnv.isEmpty() ? QString::fromLatin1(fallback) : fromEnv);
  // A value with no scheme, such as a bare host name, is rejected and the default is used instead.
  return url.isValid() && !url.scheme().isEmpty() ? url : QUrl(QString::fromLatin1(fallback));
}

QUrl root() { return urlSetting("LUMAREX_SUPPORT_URL", kDefaultRoot); }

QUrl usersGuide() { return below(root(), QStringLiteral("/software")); }

QUrl updateServer() { return urlSetting("LUMAREX_UPDATE_SERVER", kDefaultUpdateServer); }

QUrl updateServerPath(const QString& path) { return below(updateServer(), path); }
}  // namespace supportSite
