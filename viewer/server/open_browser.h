// Opening the viewer's address in the user's browser.
#ifndef VELIDOR_VIEWER_OPEN_BROWSER_H
#define VELIDOR_VIEWER_OPEN_BROWSER_H

#include <string>

namespace velidor::viewer {

// Input: url. Starts xdg-open on it when xdg-open is on PATH, its output
// discarded; does nothing otherwise. Never throws, never waits.
void openBrowser(const std::string& url);

}  // namespace velidor::viewer

#endif
