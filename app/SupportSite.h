#pragma once

#include <QUrl>

// The maker's support site. Its address is a setting: the built-in default,
// or $LUMAREX_SUPPORT_URL when set. Nothing is stored between runs.
namespace supportSite {
QUrl root();
// The user's guide: the page "/software" of the support site.
QUrl usersGuide();
}  // namespace supportSite
