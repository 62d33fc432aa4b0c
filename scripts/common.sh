# Shared by scripts/run and scripts/test: install what is missing, then build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${QM_BUILD_DIR:-$ROOT/build}"
# Paths relative to the checkout, so ccache hits across checkouts.
export CCACHE_BASEDIR="$ROOT"

install_missing() {
  local missing=()
  while read -r pkg; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done < "$ROOT/scripts/packages.txt"
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [[ $(id -u) -ne 0 ]] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

configure() {
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  # Ninja's automoc step only re-scans when its stamp is stale, so a header
  # newly added to a library would miss its moc file; the scan is cheap.
  find "$BUILD" -path '*_autogen/timestamp' -delete 2>/dev/null || true
}

compile() {
  cmake --build "$BUILD" --parallel "${QM_JOBS:-$(nproc)}"
}

build() {
  configure "$@"
  compile
}
