#!/usr/bin/env bash
# Installs everything the build, the application and the tests need. Idempotent:
# only packages that are missing are installed.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 libqt6svgwidgets6 libgl1-mesa-dev
  libsqlcipher-dev sqlcipher zlib1g-dev libssl-dev
  libreoffice-writer libreoffice-dev libreoffice-l10n-zh-cn
  qt6-translations-l10n
  xvfb xauth x11-utils xdotool libxcb-cursor0 libxcb1-dev
  dbus-daemon dbus-bin fcitx5 fcitx5-chinese-addons fcitx5-frontend-qt6
  fonts-noto-cjk fonts-dejavu-core fontconfig
  libbenchmark-dev
  python3 poppler-utils imagemagick bash-completion
  libqpdf-dev qpdf
  dpkg-dev desktop-file-utils lintian
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
