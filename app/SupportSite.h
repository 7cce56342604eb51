#pragma once

#include <QString>
#include <QUrl>

// The maker's web addresses. Each is a setting: the built-in default, or the
// environment variable named beside it when set to a valid address. Nothing
// is stored between runs.
namespace supportSite {
// The built-in `fallback`, or $`envName` when that holds a valid address.
QUrl urlSetting(const char* envName, const char* fallback);
// The support site ($LUMAREX_SUPPORT_URL).
QUrl root();
// The user's guide: the page "/software" of the support site.
QUrl usersGuide();
// The update server's base address ($LUMAREX_UPDATE_SERVER).
QUrl updateServer();
// `path` ("/sw/...") below the update server's base address.
QUrl updateServerPath(const QString& path);
}  // namespace supportSite
