#!/usr/bin/env bash
# Makes the sample's sculpt map, examples/sample_sculpt.png, with vorlan-cli,
# and the README's picture docs/sculpt_map.png: that map, enlarged, beside the
# model that opening it makes (scaled back to the prim size the export
# reports and wearing the sample's texture, so its grid shows), drawn by
# vorlan-cli render. VORLAN_BUILD_DIR names the build folder (default build/).
set -euo pipefail
cd "$(dirname "$0")/.."
cli="${VORLAN_BUILD_DIR:-build}/bin/vorlan-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

size=$("$cli" sculpt export examples/sample.obj -o examples/sample_sculpt.png --json |
  python3 -c 'import json, sys; print(",".join(str(v) for v in json.load(sys.stdin)["size"]))')
cp examples/sample.mtl examples/sample.png examples/sample_sculpt.png "$work/"
(cd "$work" && "$OLDPWD/$cli" sculpt import --scale "$size" sample_sculpt.png -o from_map.obj >/dev/null)
{ echo "mtllib sample.mtl"; cat "$work/from_map.obj"; } > "$work/textured.obj"
"$cli" render --size 256x256 --orbit 35,25 "$work/textured.obj" -o "$work/model.png"
convert examples/sample_sculpt.png -filter point -resize 256x256 "$work/map.png"
convert "$work/map.png" "$work/model.png" +append -strip docs/sculpt_map.png
