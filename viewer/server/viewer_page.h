// The viewer's page: HTML with the bundled script inside, made at build time.
#ifndef VELIDOR_VIEWER_VIEWER_PAGE_H
#define VELIDOR_VIEWER_VIEWER_PAGE_H

#include <string>

namespace velidor::viewer {

// Output: the page. Its marker kDataMarker is where a saved report puts its data.
const std::string& viewerPage();

constexpr const char* kDataMarker = "<!--VELIDOR_DATA-->";

}  // namespace velidor::viewer

#endif
