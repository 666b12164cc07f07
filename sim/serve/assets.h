// assets.h - the page's own files (HTML, script, style sheet), built into
// the program from sim/serve/assets/ when the build is configured.
#ifndef VTALARM_SIM_SERVE_ASSETS_H
#define VTALARM_SIM_SERVE_ASSETS_H

#include <string>
#include <vector>

namespace sim {

struct ServedAsset {
  std::string path;  // "/" for the page
  std::string content;
  std::string type;
};

const std::vector<ServedAsset>& servedAssets();
// Null for a path that is not an asset.
const ServedAsset* servedAsset(const std::string& path);

}  // namespace sim

#endif
