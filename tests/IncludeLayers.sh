#!/usr/bin/env bash
# Fails when a source folder includes one above it, or when a folder that must
# stay free of the toolkit includes it. Usage: IncludeLayers.sh SRC_DIR
#
#   base < layoutdb < formats                              (never include wx)
#   layers < document < view < view3d < remote < app       (their core/ and
#                                                           paint/ halves: no wx)
#   view/paint < view/core < the rest of view; every other core/ folder below
#   the rest of its top folder
#   remote/core: the XML documents as plain data, on base, layoutdb and
#   layers only (no document, no view)
#   the canvas's feature files never include the canvas
set -u
src="${1:?usage: IncludeLayers.sh SRC_DIR}"

# The top folders each folder may include besides itself. A folder missing
# from the table may include anything; an inner folder listed here takes its
# own line instead of its top folder's.
declare -A allowed=(
  [base]=""
  [layoutdb]="base"
  [formats]="base layoutdb"
  [layers]="base layoutdb XRC_resource resources"
  [document]="base layoutdb formats layers XRC_resource resources"
  [view]="base layoutdb formats layers document XRC_resource resources"
  [view3d]="base layoutdb formats layers document view XRC_resource resources"
  [remote]="base layoutdb formats layers document view view3d XRC_resource resources"
  [remote/core]="base layoutdb layers"
)
# Inner folders and the folders of their own top folder they may include
# besides themselves: nothing else of the top folder (its other files sit
# above them).
declare -A inner_allowed=(
  [view/paint]=""
  [view/core]="view/paint"
  [remote/core]=""
)
# Folders (relative to SRC_DIR) whose sources never include a wx header.
plain_dirs="base layoutdb formats"

status=0
include_re='^[^:]*:[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)"'
while IFS= read -r line; do
  file="${line%%:*}"
  rel="${file#"$src"/}"
  top="${rel%%/*}"
  [[ -v allowed[$top] ]] || continue
  key="$top"
  if [[ "$rel" == */*/* ]]; then
    sub="${rel#*/}"
    [[ -v allowed[$top/${sub%%/*}] ]] && key="$top/${sub%%/*}"
  fi
  [[ "$line" =~ $include_re ]] || continue
  inc="${BASH_REMATCH[1]}"
  [[ "$inc" == */* ]] || continue
  for inner in "${!inner_allowed[@]}"; do
    [[ "$rel" == "$inner"/* && "$inc" == "${inner%%/*}"/* ]] || continue
    inc_dir="${inc%/*}"
    if [[ "$inc_dir" != "$inner" && " ${inner_allowed[$inner]} " != *" $inc_dir "* ]]; then
      echo "$rel: includes \"$inc\": $inner may not include $inc_dir" >&2
      status=1
    fi
  done
  dep="${inc%%/*}"
  [[ -d "$src/$dep" && "$dep" != "$top" ]] || continue
  if [[ " ${allowed[$key]} " != *" $dep "* ]]; then
    echo "$rel: includes \"$inc\": $key may not include $dep" >&2
    status=1
  fi
done < <(grep -rHE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$src" | sort)

while IFS= read -r file; do
  rel="${file#"$src"/}"
  top="${rel%%/*}"
  plain=0
  for d in $plain_dirs; do [[ "$top" == "$d" ]] && plain=1; done
  [[ "/$rel" == */core/* || "/$rel" == */paint/* ]] && plain=1
  if ((plain)); then
    echo "$rel: includes a wx header in a folder without the toolkit" >&2
    status=1
  fi
done < <(grep -rlE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*<wx/' "$src" | sort)

# The canvas's features see the canvas only through ICanvasFeatureHost: none
# of their files includes the canvas.
canvas_features="view/CanvasCommands view/CanvasEdit view/CanvasLayersDialog view/CanvasStructureDialogs"
for feature in $canvas_features; do
  for file in "$src/$feature.h" "$src/$feature.cpp"; do
    [[ -f "$file" ]] || continue
    if grep -qE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"view/BriselScrWindow\.h"' "$file"; then
      echo "${file#"$src"/}: a canvas feature includes the canvas" >&2
      status=1
    fi
  done
done

exit $status
